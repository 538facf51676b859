/*
 * Exercises a page stream that starts in memory and moves to a temporary file once a write takes
 * it past its threshold, along with the read-only form that opens an existing file. The fixture
 * points TMPDIR at a folder of its own before each test body runs, so counting that folder's
 * entries shows what a move left behind. Patterned bytes go in and are compared both through the
 * stream and straight from the disk. Two small subclasses record write sizes and read calls, so
 * the copy test can check the buffering as well as the bytes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "pages/PvStream.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint8_t seed = 0) {
    Bytes b(n);
    // The cast keeps the value modulo 256: index 9 with seed 0 gives 279, stored as 23. Because 31
    // is odd, 256 bytes in a row all differ, so a byte lost, doubled or swapped with a neighbour
    // shows up in a comparison.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed);
    return b;
}

// Rewinds first and leaves the cursor where the read ends, so a test that cares about Position()
// has to check it before calling this.
Bytes Content(TStream& stream) {
    Bytes b(static_cast<size_t>(stream.Size()));
    stream.SetPosition(0);
    stream.ReadBuffer(b.data(), static_cast<int32_t>(b.size()));
    return b;
}

// Opens the file a second time, apart from the stream under test, so it sees just what has already
// reached the file. A file that cannot be opened gives an empty result.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own temporary folder through $TMPDIR, so that what a
// stream leaves there can be counted.
class PvStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must be worked out before TMPDIR changes, since temp_directory_path() reads
        // that variable. The process id keeps test programs running side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("pvtest-stream-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Copied into a string because the pointer from getenv may no longer be valid after the
        // setenv below.
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) setenv("TMPDIR", saved_->c_str(), 1);
        else unsetenv("TMPDIR");
        fs::remove_all(folder_);
    }
    size_t FilesLeft() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    // Empty when TMPDIR was not set at all, which TearDown must restore by unsetting it; an empty
    // value would not be the same state.
    std::optional<std::string> saved_;
};

// Records the size of every write it is given.
class CountingStream : public TMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override {
        // Notes the size asked for, before the base class has decided how much it takes.
        writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int32_t> writes;
};

// A page stream that counts its own reads.
class ReadCountingPvStream : public TPvStream {
public:
    explicit ReadCountingPvStream(int32_t threshold) : TPvStream(threshold) {}
    int32_t Read(void* buffer, int32_t count) override {
        // Counts calls, not bytes, so a read that finds nothing left is counted too.
        ++reads;
        return TPvStream::Read(buffer, count);
    }
    int reads = 0;
};

}  // namespace

// The threshold itself still fits: ten writes of 10000 bytes make exactly 100000 and stay in
// memory, and the single byte after them causes the move.
TEST_F(PvStreamTest, StaysInMemoryUpToTheThresholdAndMovesPastIt) {
    auto stream = TPvStream::CreateInMemory(100000);
    const Bytes data = Pattern(100001);
    for (int32_t at = 0; at < 100000; at += 10000) stream->WriteBuffer(data.data() + at, 10000);
    EXPECT_TRUE(stream->HeldInMemory());
    EXPECT_EQ(stream->SpillFileName(), "");
    EXPECT_EQ(FilesLeft(), 0u);
    EXPECT_EQ(stream->Position(), 100000);

    EXPECT_EQ(stream->Write(data.data() + 100000, 1), 1);
    EXPECT_FALSE(stream->HeldInMemory());
    EXPECT_EQ(stream->Position(), 100001);
    EXPECT_EQ(stream->Size(), 100001);
    // Copied out because the stream is already gone when the removal of its file is checked.
    const std::string name = stream->SpillFileName();
    EXPECT_EQ(fs::path(name).parent_path(), folder_);
    // A backward search from position 0 can match only at the very start, so a result of 0 means
    // that the name begins with these letters.
    EXPECT_EQ(fs::path(name).filename().string().rfind("PVX", 0), 0u) << name;
    EXPECT_EQ(fs::path(name).extension(), ".tmp");
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FileBytes(name), data);
    EXPECT_EQ(Content(*stream), data);

    stream.reset();
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(FilesLeft(), 0u);
}

// The write that crosses the threshold must bring along the 4 bytes already held and then add its
// own 300000, leaving the cursor at 300004.
TEST_F(PvStreamTest, OneLargeWriteMovesEveryByteAtOnce) {
    auto stream = TPvStream::CreateInMemory(100000);
    stream->WriteBuffer("head", 4);
    const Bytes data = Pattern(300000, 7);
    EXPECT_EQ(stream->Write(data.data(), 300000), 300000);
    EXPECT_FALSE(stream->HeldInMemory());
    EXPECT_EQ(stream->Position(), 300004);
    Bytes expected = {'h', 'e', 'a', 'd'};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Content(*stream), expected);

    // With a threshold of 0 the first byte is already too many.
    auto zero = TPvStream::CreateInMemory(0);
    EXPECT_EQ(zero->Write("x", 1), 1);
    EXPECT_FALSE(zero->HeldInMemory());
    auto neverMoved = TPvStream::CreateInMemory(100000);
    neverMoved->WriteBuffer("abc", 3);
    // Asking for a smaller size does not shorten the stream: all three bytes are still read back.
    neverMoved->SetSize(1);
    EXPECT_EQ(Content(*neverMoved), Bytes({'a', 'b', 'c'}));
    neverMoved.reset();
    EXPECT_EQ(FilesLeft(), 2u) << "the two moved streams still hold their files";
}

TEST_F(PvStreamTest, ReadOnlyStreamNeverWritesOrDeletesItsFile) {
    const std::string path = (folder_ / "report.pvx").string();
    const Bytes data = Pattern(5000, 3);
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 5000); }
    {
        // The inner block destroys the stream before the file is compared again, so a destructor
        // that deleted or changed the file would be caught.
        auto stream = TPvStream::CreateReadOnly(path);
        EXPECT_FALSE(stream->HeldInMemory());
        // The opened file is not reported as a spill file, since it belongs to the caller and
        // outlives the stream.
        EXPECT_EQ(stream->SpillFileName(), "");
        EXPECT_EQ(stream->Size(), 5000);
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(stream->Write("zz", 2), 0);
        EXPECT_EQ(Content(*stream), data);
    }
    EXPECT_EQ(FileBytes(path), data);

    const std::string missing = (folder_ / "missing.pvx").string();
    try {
        TPvStream::CreateReadOnly(missing);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
}

TEST_F(PvStreamTest, CopyAllToCopiesThroughOneBufferAndEndsAtTheEnd) {
    struct Case {
        int32_t size;
        std::vector<int32_t> destinationWrites;
        // One more than the number of pieces, because the last read finds nothing. For piece + 1
        // bytes the reads return piece, 1 and 0, which makes 3.
        int streamReads;
    };
    constexpr int32_t piece = TPvStream::CopyBufferSize;
    const Case cases[] = {
        {0, {}, 1},
        {128, {128}, 2},
        {piece, {piece}, 2},
        {piece + 1, {piece, 1}, 3},
    };
    for (const Case& c : cases) {
        ReadCountingPvStream stream(1000000);
        const Bytes data = Pattern(static_cast<size_t>(c.size));
        stream.WriteBuffer(data.data(), c.size);
        // The copy has to start at the first byte wherever the cursor stands; if it began here,
        // three bytes would be missing.
        stream.SetPosition(3);
        CountingStream destination;
        // A byte already in the destination shows that the copy is added behind it. The log is
        // cleared afterwards so that this write is not counted, and the comparison below skips the
        // byte.
        destination.WriteBuffer("d", 1);
        destination.writes.clear();
        stream.reads = 0;
        stream.CopyAllTo(destination);
        EXPECT_EQ(destination.writes, c.destinationWrites) << c.size;
        EXPECT_EQ(stream.reads, c.streamReads) << c.size;
        EXPECT_EQ(stream.Position(), c.size);
        Bytes copied(destination.Memory() + 1, destination.Memory() + destination.Size());
        EXPECT_EQ(copied, data);
    }
    // The same bytes come out after the move to the file.
    auto moved = TPvStream::CreateInMemory(100);
    const Bytes data = Pattern(25000, 9);
    moved->WriteBuffer(data.data(), 25000);
    // Without the move, the rest would only repeat the in-memory case, so the test stops here.
    ASSERT_FALSE(moved->HeldInMemory());
    TMemoryStream destination;
    moved->CopyAllTo(destination);
    EXPECT_EQ(Content(destination), data);
    EXPECT_EQ(moved->Position(), 25000);
}

TEST_F(PvStreamTest, MoveWithoutATemporaryFolderFailsAndKeepsTheBytes) {
    setenv("TMPDIR", (folder_ / "gone").c_str(), 1);
    auto stream = TPvStream::CreateInMemory(10);
    stream->WriteBuffer("0123456789", 10);
    try {
        // The exception reports the failed move, not a refused write: the "A" is in memory
        // afterwards, as the content check below shows.
        stream->Write("A", 1);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file ");
    }
    EXPECT_TRUE(stream->HeldInMemory());
    EXPECT_EQ(stream->SpillFileName(), "");
    EXPECT_EQ(Content(*stream), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A'}));

    setenv("TMPDIR", folder_.c_str(), 1);
    // This write replaces a byte and does not lengthen the stream, yet it retries the move because
    // the 11 bytes held are over the threshold of 10. The cursor goes from 2 to 3.
    stream->SetPosition(2);
    EXPECT_EQ(stream->Write("b", 1), 1);
    EXPECT_FALSE(stream->HeldInMemory());
    EXPECT_EQ(stream->Position(), 3) << "the retried move keeps the cursor of the write";
    EXPECT_EQ(Content(*stream), Bytes({'0', '1', 'b', '3', '4', '5', '6', '7', '8', '9', 'A'}));
}

// No room on the disk: the file size limit of a child process stands in for
// a full disk, so the limit never reaches the other tests.
TEST_F(PvStreamTest, MoveOntoAFullDiskKeepsEveryByteAndIsTriedAgain) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child cannot report through the parent's test framework, so it gathers its result in a
    // number and hands it over as its exit status.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error and does not end the
        // process. The old limit is kept so that it can be put back for the retry.
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // Only the soft limit is lowered, since a process may raise that again up to its hard
        // limit. At 50000 the move of 100001 bytes fails partway, after some bytes have been
        // written.
        small.rlim_cur = 50000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        int failure = 0;
        auto check = [&](bool ok, int code, const char* what) {
            // Later checks still run, but the first failure keeps its code and is the one printed.
            if (!ok && failure == 0) {
                failure = code;
                std::fprintf(stderr, "child check failed: %s\n", what);
            }
        };
        const Bytes data = Pattern(100001, 5);
        auto stream = TPvStream::CreateInMemory(100000);
        stream->WriteBuffer(data.data(), 100000);
        try {
            stream->Write(data.data() + 100000, 1);
            check(false, 2, "the move should fail");
        } catch (const EWriteError& e) {
            check(std::strcmp(e.what(), "Stream write error") == 0, 3, "message");
        } catch (...) {
            check(false, 4, "another error");
        }
        check(stream->HeldInMemory(), 5, "still in memory");
        check(stream->SpillFileName().empty(), 6, "no file name kept");
        check(FilesLeft() == 0, 7, "the failed file is deleted at once");
        check(Content(*stream) == data, 8, "every byte in memory");

        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Places "!" behind the 100001 bytes whatever the earlier read did to the cursor.
        stream->Seek(0, soFromEnd);
        check(stream->Write("!", 1) == 1, 9, "retry write");
        check(!stream->HeldInMemory(), 10, "moved on retry");
        check(FilesLeft() == 1, 11, "one file after the retry");
        Bytes expected = data;
        expected.push_back('!');
        check(Content(*stream) == expected, 12, "content after the retry");
        check(FileBytes(stream->SpillFileName()) == expected, 13, "file content");
        // Must be done by hand, because _exit runs no destructors and the file would stay behind.
        // It also skips TearDown, so the folder is left to the parent.
        stream.reset();
        check(FilesLeft() == 0, 14, "deleted at the end");
        std::fflush(stderr);
        ::_exit(failure);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
