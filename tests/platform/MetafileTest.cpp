/*
 * Checks how a metafile takes in an image, writes it out again, derives its size and refuses
 * damaged data. MakeEmf builds a well-formed image from a layout, and the tests then overwrite
 * single fields with Put32 to break one rule at a time. LoadError turns the outcome of a load into
 * a string, so good and bad images can share one table. The last two tests run over corpus files
 * and are skipped when there are none.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/classlib/Metafile.h"
#include "tests/support/Corpus.h"
#include "tests/support/EmfFixture.h"

namespace {

// A stream that takes at most a given number of bytes.
class ShortStream : public TMemoryStream {
public:
    explicit ShortStream(int32_t room) : room_(room) {}
    // Cuts the count to the room left, so a write of 200 bytes into an empty stream with room for
    // 199 stores 199 and returns 199. Once full it returns 0 and leaves the stream as it is.
    int32_t Write(const void* buffer, int32_t count) override {
        int32_t n = std::min(count, room_ - Size());
        return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
    }

private:
    int32_t room_;
};

// Copies four bytes in the machine's own byte order, at offsets that need not be aligned. The
// offset must leave four bytes before the end, as nothing checks it.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); }

void WriteAll(TMemoryStream& stream, const std::vector<uint8_t>& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Gives "loaded", or the exception's type and message. Only the two expected exception types are
// caught, so another one escapes and fails the calling test.
std::string LoadError(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    WriteAll(stream, bytes);
    // Writing left the position at the end, so without this the load would find nothing to read.
    stream.SetPosition(0);
    TMetafile metafile;
    try {
        metafile.LoadFromStream(stream);
    } catch (const EReadError& e) {
        return std::string("EReadError: ") + e.what();
    } catch (const EInvalidGraphic& e) {
        return std::string("EInvalidGraphic: ") + e.what();
    }
    return "loaded";
}

}  // namespace

TEST(MetafileTest, LoadTakesExactlyTheImageAndSaveWritesItBack) {
    const auto image = MakeEmf({.TotalBytes = 1000, .Fill = 0x5A});
    TMemoryStream stream;
    stream.WriteBuffer("pre", 3);
    WriteAll(stream, image);
    stream.WriteBuffer("after", 5);
    stream.SetPosition(3);
    TMetafile metafile;
    metafile.LoadFromStream(stream);
    // The image starts at 3 and is 1000 bytes long, so the load must stop at 1003 and leave
    // "after" unread for whoever uses the stream next.
    EXPECT_EQ(stream.Position(), 1003);
    EXPECT_EQ(metafile.Bytes(), image);

    TMemoryStream out;
    metafile.SaveToStream(out);
    ASSERT_EQ(out.Size(), 1000);
    EXPECT_EQ(std::memcmp(out.Memory(), image.data(), image.size()), 0);
}

TEST(MetafileTest, SavingWritesNothingWithoutPictureAndReportsShortWrite) {
    TMetafile empty;
    TMemoryStream out;
    empty.SaveToStream(out);
    EXPECT_EQ(out.Size(), 0);

    TMetafile metafile;
    metafile.SetBytes(MakeEmf({.TotalBytes = 200}));
    // One byte less than the image needs, so the write comes up short at the very end and
    // SaveToStream must turn that into an exception.
    ShortStream shortStream(199);
    try {
        metafile.SaveToStream(shortStream);
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST(MetafileTest, SizeInPixelsOfTheReferenceDevice) {
    struct Case {
        EmfLayout layout;
        int32_t width, height;
    };
    // The size is the frame, in hundredths of a millimeter, times device pixels over device
    // millimeters, rounded. In the second case 3540 - 1000 is 25.4 mm, which at 1000 pixels per
    // 254 mm makes 100. In the third, 210 mm * 1280 / 320 is 840 and 297 mm * 800 / 240 is 990. A
    // device of 0 mm gives size 0 instead of a division by zero.
    const Case cases[] = {
        {{}, 827, 1169},  // A4 frame, 1000 pixels per 254 mm
        {{.FrameLeft = 1000, .FrameTop = -500, .FrameRight = 3540, .FrameBottom = 2040}, 100, 100},
        {{.DevicePixelsX = 1280, .DevicePixelsY = 800, .DeviceMillimetersX = 320, .DeviceMillimetersY = 240}, 840, 990},
        {{.DeviceMillimetersX = 0, .DeviceMillimetersY = 0}, 0, 0},
    };
    for (const Case& c : cases) {
        TMetafile metafile;
        // A width set by hand must give way to the one from the image.
        metafile.SetWidth(5);
        metafile.SetBytes(MakeEmf(c.layout));
        EXPECT_EQ(metafile.Width(), c.width);
        EXPECT_EQ(metafile.Height(), c.height);
    }
    TMetafile empty;
    EXPECT_EQ(empty.Width(), 0);
    empty.SetWidth(640);
    empty.SetHeight(480);
    EXPECT_EQ(empty.Width(), 640);
    EXPECT_EQ(empty.Height(), 480);
}

TEST(MetafileTest, LoadRefusesWhatIsNoSoundImage) {
    const auto good = MakeEmf({.TotalBytes = 256});
    // Works on a copy of the good image, so a case differs from it in one field and its result can
    // be put down to that field.
    auto with = [&](size_t offset, uint32_t value) {
        auto bytes = good;
        Put32(bytes, offset, value);
        return bytes;
    };
    const std::string invalid = "EInvalidGraphic: Metafile is not valid";
    const std::string readError = "EReadError: Stream read error";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string result;
    };
    // Offsets 0 and 4 hold the header's type and size, 40 the signature and 48 the announced byte
    // count; the next record starts at 108. The stream holds 256 bytes, so announcing 260 is a
    // read error, while 240 can be read in full but cuts into the records and is invalid. The
    // end-of-file record takes the last 20 bytes, which puts its type at 236.
    const Case cases[] = {
        {"sound image", good, "loaded"},
        {"100 bytes only", std::vector<uint8_t>(good.begin(), good.begin() + 100), invalid},
        {"not a header record", with(0, 2), invalid},
        {"no signature", with(40, 0x464D4521), invalid},
        {"announces more than the stream holds", with(48, 260), readError},
        {"announces 4 GB", with(48, 0xFFFFFFF0u), readError},
        {"announces less than a header", with(48, 96), invalid},
        {"announces less than its records", with(48, 240), invalid},
        {"record reaching past the image", with(108 + 4, 4096), invalid},
        {"record of size 0", with(108 + 4, 0), invalid},
        {"record size not whole words", with(108 + 4, 118), invalid},
        {"comment longer than its record", with(108 + 8, 200), invalid},
        {"no end-of-file record", with(256 - 20, 70), invalid},
        {"second header record", with(108, 1), invalid},
        {"header record too short", with(4, 80), invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes), c.result) << c.what;
}

TEST(MetafileTest, RecordsOfTypesTheCheckDoesNotKnowLoadWithoutAWord) {
    for (uint32_t type : {97u, 121u}) {
        auto bytes = MakeEmf({.TotalBytes = 256});
        Put32(bytes, 108, type);
        // Standard error is captured to show that an unknown type is accepted without even a
        // warning.
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadError(bytes), "loaded") << type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << type;
    }
}

TEST(MetafileTest, SetBytesChecksLikeALoad) {
    TMetafile metafile;
    auto bytes = MakeEmf({.TotalBytes = 256});
    // The header now announces 252 bytes while 256 are handed over. The refusal must also leave
    // the metafile empty, not holding the rejected bytes.
    Put32(bytes, 48, 252);
    EXPECT_THROW(metafile.SetBytes(bytes), EInvalidGraphic);
    EXPECT_TRUE(metafile.Empty());
}

TEST(MetafileTest, CorpusImagesLoadAndHaveASize) {
    const auto files = CorpusFiles("emf");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& file : files) {
        const auto data = ReadWholeFile(file);
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        stream.SetPosition(0);
        TMetafile metafile;
        ASSERT_NO_THROW(metafile.LoadFromStream(stream)) << file;
        // A corpus file is one image and nothing else, so the load has to end exactly at the end
        // of the file.
        EXPECT_EQ(stream.Position(), static_cast<int32_t>(data.size())) << file;
        EXPECT_GT(metafile.Width(), 0) << file;
        EXPECT_GT(metafile.Height(), 0) << file;
    }
}

TEST(MetafileTest, DamagedCorpusImagesFailCleanly) {
    const auto files = CorpusFiles("emf-damaged");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& file : files) {
        const auto data = ReadWholeFile(file);
        std::string result = LoadError(std::vector<uint8_t>(data.begin(), data.end()));
        // Damage may go unnoticed or be refused; both pass. What must not happen is a crash or an
        // exception of another type, which LoadError would let through.
        EXPECT_TRUE(result == "loaded" || result.rfind("EInvalidGraphic", 0) == 0 || result.rfind("EReadError", 0) == 0)
            << file << ": " << result;
    }
}
