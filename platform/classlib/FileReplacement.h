#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/classlib/FileStream.h"

// Replaces a file without ever losing it: the new content is written to a
// copy beside it, which takes the file's name only once complete and
// flushed. The copy is created by this process alone, never through a link,
// readable by no one else, and gets the file's mode, owner, group, access
// lists and extended attributes (those this user may set) through its own
// descriptor before a byte is written, so that no other user sees more of
// the content than the file shows them. A replacement that is not committed
// removes its copy again, leaving the old file as it was.
//
// Some files are written in place instead, as editors write them: one with
// other hard links, whose other names must see the new content too; another
// user's file, whose owner a copy of this user's cannot carry; and a file
// whose folder takes no new file. The new content then goes to a private
// temporary file first, and the file is overwritten only once its space is
// reserved, so that a full disk or a size limit leaves it as it was.
class TFileReplacement {
public:
    // EFCreateError with the file name when the file could not be created
    // in its place: it is a folder, this user may not write it, its folder
    // takes no new file and it does not exist, the copy cannot be made (its
    // Cause says why), or this process holds it open in a way that refuses
    // a new writer (a loaded report file, for one).
    explicit TFileReplacement(const std::string& fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The stream to write the new content into, empty and at its start.
    TStream& Content() { return *content_; }
    bool InPlace() const { return inPlace_; }
    // The system's reason for the last failed write into Content(), empty
    // when none failed.
    std::string WriteFailure() const;

    // Flushes the copy and moves it over the file, or writes the content
    // over the file in place and flushes it. EFCreateError with the file
    // name when the copy cannot take the file's name, EWriteError when the
    // content cannot be flushed or does not fit the file; either way with
    // the reason as its Cause, and the file as it was.
    void Commit();

private:
    // An open descriptor this object owns.
    class Descriptor {
    public:
        explicit Descriptor(int fd = -1) : fd_(fd) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        Descriptor& operator=(Descriptor&& other) noexcept;
        int Get() const { return fd_; }
        bool Valid() const { return fd_ >= 0; }

    private:
        int fd_;
    };

    void OpenFolder();
    void OpenTarget();
    bool MakeCopy();
    bool CarryAttributes(int copy);
    void UseTemporaryFile();
    void DropCopy();
    void CommitCopy();
    void CommitInPlace();

    std::string fileName_;
    std::string folderPath_;
    std::string name_;
    Descriptor folder_;
    Descriptor target_;
    struct stat targetStat_ {};
    std::string copyName_;
    std::unique_ptr<TFileStream> content_;
    bool inPlace_ = false;
    bool committed_ = false;
};
