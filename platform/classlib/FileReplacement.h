#pragma once

#include <string>

// Replaces a file without ever losing it: the new content is written to a
// scratch file beside it, which takes the file's name only once complete.
// A replacement that is not committed removes its scratch file again, so a
// failed write leaves the old file as it was and nothing partial behind.
class TFileReplacement {
public:
    // EFCreateError with the file name when the file could not be created
    // in its place: it is a folder, its folder takes no new file, or this
    // process holds it open in a way that refuses a new writer (a loaded
    // report file, for one).
    explicit TFileReplacement(const std::string& fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The file to write the new content into; it exists and is empty.
    const std::string& ScratchName() const { return scratchName_; }
    // Moves the scratch file over the target, keeping the old file's
    // permissions; EFCreateError with the file name when that fails.
    void Commit();

private:
    std::string fileName_;
    std::string targetPath_;
    std::string scratchName_;
    bool committed_ = false;
};
