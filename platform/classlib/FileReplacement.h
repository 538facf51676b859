#pragma once

#include <string>

// Replaces a file without ever losing it: the new content is written to a
// scratch file beside it, which takes the file's name only once complete.
// A replacement that is not committed removes its scratch file again, so a
// failed write leaves the old file as it was and nothing partial behind.
//
// Two kinds of file are written in place instead, as creating them directly
// would: one whose folder takes no new file, and one with other hard links,
// whose other names must see the new content too. A failed write leaves
// such a file as far as it got.
class TFileReplacement {
public:
    // EFCreateError with the file name when the file could not be created
    // in its place: it is a folder, this user may not write it, neither it
    // nor its folder takes new content, or this process holds it open in a
    // way that refuses a new writer (a loaded report file, for one).
    explicit TFileReplacement(const std::string& fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The file to create and write the new content into: an empty scratch
    // file, or the file itself when it is written in place.
    const std::string& WriteName() const { return writeName_; }
    bool InPlace() const { return inPlace_; }
    // Moves the scratch file over the target, keeping the old file's
    // permissions; EFCreateError with the file name when that fails.
    // Nothing to do for a file written in place.
    void Commit();

private:
    std::string fileName_;
    std::string targetPath_;
    std::string writeName_;
    bool inPlace_ = false;
    bool committed_ = false;
};
