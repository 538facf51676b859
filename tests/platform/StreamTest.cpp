/*
 * Covers the memory and file streams where they differ from a plain read or write: short counts,
 * failed opens and the wording of the exceptions. Read and Write report how many bytes they moved,
 * while ReadBuffer demands the whole count and throws when it falls short. The file tests work in
 * the temporary folder under fixed names and remove what they made at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/classlib/Exception.h"
#include "platform/classlib/FileStream.h"
#include "platform/classlib/MemoryStream.h"

namespace {

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("pvtest-") + name)).string();
}

}  // namespace

TEST(MemoryStreamTest, WholeBufferReadTurnsShortCountIntoReadError) {
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    EXPECT_EQ(stream.Size(), 3);
    stream.SetPosition(1);
    char buffer[4] = {};
    // From position 1 only two bytes are left, so asking for four must throw.
    EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    try {
        stream.ReadBuffer(buffer, 1);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(FileStreamTest, CreatingAFileHeldOpenForReadingFailsAndKeepsIt) {
    std::string path = TempPath("share.bin");
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("keep", 4);
    }
    TFileStream reader(path, fmOpenRead | fmShareDenyNone);
    try {
        // The reader denies nothing to others, yet creating must fail, and it must do so before
        // the file is emptied. The size of 4 checked below proves that.
        TFileStream again(path, fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    std::filesystem::remove(path);
}

TEST(FileStreamTest, OpeningAMissingFileNamesIt) {
    std::string path = TempPath("missing.bin");
    // A file left under this name would let the open succeed.
    std::filesystem::remove(path);
    try {
        TFileStream in(path, fmOpenRead | fmShareDenyNone);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
}

TEST(FileStreamTest, ReadOnlyStreamWritesNothing) {
    std::string path = TempPath("ro.bin");
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("xy", 2);
    }
    TFileStream in(path, fmOpenRead | fmShareDenyNone);
    // Writing to a stream opened for reading gives a count of 0, not an exception.
    EXPECT_EQ(in.Write("z", 1), 0);
    EXPECT_EQ(in.Size(), 2);
    char buffer[8];
    EXPECT_EQ(in.Read(buffer, 8), 2);
    std::filesystem::remove(path);
}

TEST(FileStreamTest, ANamedPipeInAFilesPlaceIsRefusedWithoutWaiting) {
    std::string path = TempPath("pipe.pvx");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe normally waits for a partner at the other end, and there is none here, so a
    // stream that merely opened it would hang the test.
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone), EFOpenError);
    EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError);
    std::filesystem::remove(path);
}
