/*
 * Checks how TPvPageList writes metafile pages into a report file and finds them again. A file is
 * a 128-byte header and a chain of records, each with its page number, the offset of the next
 * record, the payload and its own start offset, so that the chain can be walked both ways. Run
 * fills a page list, SavedFile copies one to disk, and PlainFile lays out the same format without
 * the class, so that tests can damage single fields at known offsets. Several tests read pages in
 * mixed order, because a read begins where the one before it left the list.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "pages/PvPageList.h"
#include "platform/classlib/Exception.h"
#include "platform/classlib/MemoryStream.h"
#include "platform/winapi/DateTime.h"
#include "platform/winapi/FileApi.h"
#include "tests/support/Corpus.h"
#include "tests/support/EmfFixture.h"
#include "tests/support/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Copies the four bytes, since offsets in these files need not be multiples of 4, and takes them
// in the machine's own byte order. The caller keeps at + 4 within the buffer.
int32_t I32(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void PutI32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// Reads the whole stream and puts its position back, so that looking at the bytes does not disturb
// a run that goes on adding pages.
Bytes Content(TStream& stream) {
    Bytes b(static_cast<size_t>(stream.Size()));
    const int32_t keep = stream.Position();
    stream.SetPosition(0);
    stream.Read(b.data(), static_cast<int32_t>(b.size()));
    stream.SetPosition(keep);
    return b;
}

// Page k of a test file: an image of its own size and fill byte.
Bytes PageImage(int k) { return MakeEmf({.TotalBytes = static_cast<uint32_t>(400 + 40 * k), .Fill = static_cast<uint8_t>(k)}); }

// A plain report file laid out by hand, one record per payload, so that a
// payload can be what this system never writes.
Bytes PlainFile(const std::vector<Bytes>& payloads) {
    // Byte 25 stays 0, which marks the payloads as plain, and so do the time and the other header
    // bytes not set here.
    Bytes file(128, 0);
    file[0] = 3;
    file[2] = 0x31;
    file[3] = 0x01;
    PutI32(file, 8, static_cast<int32_t>(payloads.size()));
    for (size_t k = 0; k < payloads.size(); ++k) {
        const size_t start = file.size();
        file.resize(start + 8);
        PutI32(file, start, static_cast<int32_t>(k + 1));
        file.insert(file.end(), payloads[k].begin(), payloads[k].end());
        // Room for the closing start offset is made before the next offset is taken, so that the
        // latter points just past the record. For a first payload of 440 bytes the record starts
        // at 128 and the next offset is 128 + 8 + 440 + 4 = 580.
        file.resize(file.size() + 4);
        PutI32(file, start + 4, static_cast<int32_t>(file.size()));
        PutI32(file, file.size() - 4, static_cast<int32_t>(start));
    }
    return file;
}

// The start of record k, found through the chain.
size_t RecordStart(const Bytes& file, int k) {
    // Starts at the first record, right behind the header, and follows the next offsets without
    // checking them, so the chain up to record k has to be whole.
    size_t at = 128;
    for (int i = 1; i < k; ++i) at = static_cast<size_t>(I32(file, at + 4));
    return at;
}

class PvPageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Removing the folder
        // first clears what an earlier process with the same id may have left.
        folder_ = fs::temp_directory_path() / ("pvtest-pages-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

    // A run into the page store: pages added, then Finish, as the printer does.
    static std::unique_ptr<TPvPageList> Run(const std::vector<Bytes>& images, bool coded, bool finish = true) {
        auto list = std::make_unique<TPvPageList>();
        // The flag and the stream have to be set before the first AddPage, because that call
        // already writes the header with the flag in it.
        list->CompressPages = coded;
        // release() gives the stream away as a plain pointer; nothing in these tests deletes it
        // afterwards.
        list->PageStream = TPvStream::CreateInMemory(100000).release();
        for (const Bytes& image : images) {
            TMetafile page;
            page.SetBytes(image);
            list->AddPage(page);
        }
        // Without Finish the header stays as the first page left it, or is missing when there was
        // no page.
        if (finish) list->Finish();
        return list;
    }

    // The images are 440, 480, 520 and so on bytes long, so a wrong page shows by its size as well
    // as by its fill byte. With 0 pages the file is the header alone.
    std::string SavedFile(const char* name, int pages, bool coded) {
        std::vector<Bytes> images;
        for (int k = 1; k <= pages; ++k) images.push_back(PageImage(k));
        // The list is a temporary that lives until the end of this statement, and so past the
        // copy.
        Run(images, coded)->CopyToFile(Path(name));
        return Path(name);
    }

    fs::path folder_;
};

}  // namespace

TEST_F(PvPageListTest, TwoPlainPagesMakeTheExampleFile) {
    const Bytes first = MakeEmf({.TotalBytes = 1000, .Fill = 1});
    const Bytes second = MakeEmf({.TotalBytes = 1500, .Fill = 2});
    auto list = Run({first, second}, false);
    const Bytes file = Content(*list->PageStream);
    // The header, then two records with 12 bytes around each image: 128 + 1012 + 1512 = 2652.
    ASSERT_EQ(file.size(), 2652u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({0x03, 0x00, 0x31, 0x01}));
    EXPECT_EQ(I32(file, 8), 2);
    EXPECT_EQ(file[25], 0);
    // Bytes 16 to 23 are left out, since they hold the time, which differs from run to run.
    for (size_t at : {4, 5, 6, 7, 12, 13, 14, 15, 24}) EXPECT_EQ(file[at], 0) << at;
    for (size_t at = 26; at < 128; ++at) EXPECT_EQ(file[at], 0) << at;
    EXPECT_EQ(I32(file, 128), 1);
    EXPECT_EQ(I32(file, 132), 1140);
    EXPECT_EQ(Bytes(file.begin() + 136, file.begin() + 1136), first);
    EXPECT_EQ(I32(file, 1136), 128);
    EXPECT_EQ(I32(file, 1140), 2);
    EXPECT_EQ(I32(file, 1144), 2652);
    EXPECT_EQ(Bytes(file.begin() + 1148, file.begin() + 2648), second);
    EXPECT_EQ(I32(file, 2648), 1140);

    auto page = list->ReadPage(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Bytes(), second);
    // A read leaves the stream just behind the record it read, which for the last page is the end
    // of the file.
    EXPECT_EQ(list->PageStream->Position(), 2652);
    EXPECT_EQ(list->ReadPage(1)->Bytes(), first);
    for (int32_t n : {0, -1, 3}) EXPECT_EQ(list->ReadPage(n), nullptr) << n;
}

TEST_F(PvPageListTest, HeaderSaysOnePageUntilFinishRewritesIt) {
    auto list = Run({PageImage(1)}, true, false);
    const Bytes afterFirst = Content(*list->PageStream);
    EXPECT_EQ(I32(afterFirst, 8), 1);
    EXPECT_EQ(afterFirst[25], 1);
    double firstTime;
    std::memcpy(&firstTime, &afterFirst[16], 8);
    // The time counts in days, so this allows a difference of five seconds.
    EXPECT_NEAR(firstTime, Now(), 5.0 / 86400);
    for (int k = 2; k <= 3; ++k) {
        TMetafile page;
        page.SetBytes(PageImage(k));
        list->AddPage(page);
    }
    EXPECT_EQ(I32(Content(*list->PageStream), 8), 1);
    EXPECT_EQ(list->ReadPage(3)->Bytes(), PageImage(3)) << "pages of a running run are readable";
    // Lets the clock move on, as the time written by Finish has to be strictly later than the
    // first one.
    usleep(2000);
    list->Finish();
    // Finish writes the 128 header bytes again from offset 0 and leaves the position behind them,
    // not at the end of the pages.
    EXPECT_EQ(list->PageStream->Position(), 128);
    const Bytes finished = Content(*list->PageStream);
    EXPECT_EQ(I32(finished, 8), 3);
    double endTime;
    std::memcpy(&endTime, &finished[16], 8);
    EXPECT_GT(endTime, firstTime);
    EXPECT_EQ(Bytes(finished.begin() + 128, finished.begin() + static_cast<long>(afterFirst.size())),
              Bytes(afterFirst.begin() + 128, afterFirst.end()))
        << "Finish touches only the header";
}

TEST_F(PvPageListTest, RunsWithoutPages) {
    for (bool coded : {false, true}) {
        auto finished = Run({}, coded);
        const Bytes header = Content(*finished->PageStream);
        ASSERT_EQ(header.size(), 128u);
        EXPECT_EQ(header[0], 3);
        EXPECT_EQ(I32(header, 8), 0);
        EXPECT_EQ(header[25], coded ? 1 : 0);
        finished->CopyToFile(Path("empty.pvx"));
        TPvPageList opened;
        opened.OpenReportFile(Path("empty.pvx"));
        EXPECT_EQ(opened.StoredPages, 0);
        EXPECT_EQ(opened.CompressPages, coded);
        EXPECT_EQ(opened.ReadPage(1), nullptr);
    }
    // With neither a page nor Finish not even a header is written.
    EXPECT_EQ(Run({}, false, false)->PageStream->Size(), 0);
    WriteFile(Path("zero.pvx"), {});
    TPvPageList opened;
    // Set beforehand to show that opening an empty file clears the flag instead of keeping the old
    // value.
    opened.CompressPages = true;
    opened.OpenReportFile(Path("zero.pvx"));
    EXPECT_EQ(opened.StoredPages, 0);
    EXPECT_FALSE(opened.CompressPages);
}

TEST_F(PvPageListTest, WalkMovesBetweenRecordsOfAFivePageFile) {
    const std::string path = SavedFile("five.pvx", 5, false);
    TPvPageList list;
    list.OpenReportFile(path);
    ASSERT_EQ(list.StoredPages, 5);
    struct Step {
        int32_t page;
        int64_t moves;
    };
    // WalkMoves only ever adds up here, so the cost of one read is the difference around it.
    auto walk = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            const int64_t before = list.WalkMoves;
            auto page = list.ReadPage(s.page);
            ASSERT_TRUE(page) << s.page;
            EXPECT_EQ(page->Bytes(), PageImage(s.page));
            EXPECT_EQ(list.WalkMoves - before, s.moves) << "page " << s.page;
        }
    };
    // After page n the list stands at record n + 1. Pages 1, 2 and 3 in turn therefore cost
    // nothing, going from record 4 back to 2 takes two moves, and reading 2 again takes one from
    // record 3. Page 5 costs none, since the last four bytes of the file lead to the last record,
    // and page 1 costs none, since the first record is at 128. From record 2 on to 4 takes two.
    walk({{1, 0}, {2, 0}, {3, 0}, {2, 2}, {2, 1}, {5, 0}, {1, 0}, {4, 2}});
    list.CopyToFile(Path("copy.pvx"));
    EXPECT_EQ(list.PageStream->Position(), list.PageStream->Size());
    // Three moves are the way from record 5 over 4 and 3 to 2, even though the copy has left the
    // stream at its end.
    walk({{2, 3}});
}

TEST_F(PvPageListTest, FivePagesAnnouncedWithThreeHeld) {
    const std::string path = SavedFile("three.pvx", 3, false);
    Bytes file = FileBytes(path);
    // Only the announced count changes; the chain still ends after record 3.
    PutI32(file, 8, 5);
    file[0] = 7;  // other format tags are taken as they come
    file[2] = 9;
    WriteFile(path, file);
    TPvPageList list;
    list.OpenReportFile(path);
    EXPECT_EQ(list.StoredPages, 5);
    EXPECT_EQ(list.ReadPage(4), nullptr);
    auto second = list.ReadPage(2);
    ASSERT_TRUE(second) << "the failed walk stays at a record";
    EXPECT_EQ(second->Bytes(), PageImage(2));
    // The end of the file leads to record 3, which is no page 5.
    EXPECT_EQ(list.ReadPage(5), nullptr);
    // HoldsPage goes by the records and not by the announced count, so it denies page 5 although
    // StoredPages is 5; LastPageHeld gives the last number found in the chain.
    EXPECT_FALSE(list.HoldsPage(5));
    EXPECT_EQ(list.LastPageHeld(), 3);
    EXPECT_EQ(list.ReadPage(3)->Bytes(), PageImage(3));
    EXPECT_EQ(list.ReadPage(4), nullptr);
    EXPECT_FALSE(list.HoldsPage(4));
    EXPECT_TRUE(list.HoldsPage(2));
    const int64_t before = list.WalkMoves;
    EXPECT_EQ(list.ReadPage(2)->Bytes(), PageImage(2));
    EXPECT_EQ(list.WalkMoves, before) << "read from where HoldsPage found it";
}

TEST_F(PvPageListTest, CodedFileReadsBackAndFailsWhenReadAsPlain) {
    const std::string path = SavedFile("coded.pvx", 3, true);
    Bytes file = FileBytes(path);
    EXPECT_EQ(file[25], 1);
    {
        TPvPageList list;
        list.OpenReportFile(path);
        EXPECT_TRUE(list.CompressPages);
        for (int k : {1, 2, 3, 1}) EXPECT_EQ(list.ReadPage(k)->Bytes(), PageImage(k)) << k;
    }
    // With the flag cleared the payload is taken as the image itself. It begins with the length,
    // 440, where an image has its header record. Opening still succeeds, and the error comes from
    // ReadPage.
    file[25] = 0;
    WriteFile(path, file);
    TPvPageList plain;
    plain.OpenReportFile(path);
    try {
        plain.ReadPage(1);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Metafile is not valid");
    }
}

TEST_F(PvPageListTest, EveryCodedPageStartsFromAFreshCoder) {
    const Bytes same = PageImage(4);
    auto list = Run({PageImage(1), same, same}, true);
    const Bytes file = Content(*list->PageStream);
    const int32_t second = I32(file, 128 + 4);
    const int32_t third = I32(file, second + 4);
    const int32_t end = I32(file, third + 4);
    // A tree carried over from the page before would code the second copy differently from the
    // first. The comparison leaves out the page number, the next offset and the closing start
    // offset, which have to differ.
    ASSERT_EQ(third - second, end - third);
    EXPECT_EQ(Bytes(file.begin() + second + 8, file.begin() + third - 4),
              Bytes(file.begin() + third + 8, file.begin() + end - 4));
    // A coded payload begins with the length of the image before coding, 560 bytes here.
    EXPECT_EQ(I32(file, second + 8), static_cast<int32_t>(same.size()));
}

TEST_F(PvPageListTest, PagesOfARunThatMovedToItsTemporaryFile) {
    std::vector<Bytes> images;
    // Header and four records of 40012 bytes make 160176 bytes, more than the 100000 that Run
    // gives to CreateInMemory.
    for (int k = 1; k <= 4; ++k) images.push_back(MakeEmf({.TotalBytes = 40000, .Fill = static_cast<uint8_t>(k)}));
    for (bool coded : {false, true}) {
        auto list = Run(images, coded);
        // Only the plain run has a size known beforehand. The coded one depends on how far the
        // images shrink, so where it is held is not checked.
        if (!coded) {
            EXPECT_FALSE(list->PageStream->HeldInMemory());
        }
        for (int k : {4, 1, 3, 2}) EXPECT_EQ(list->ReadPage(k)->Bytes(), images[k - 1]) << k;
    }
}

TEST_F(PvPageListTest, CorpusImagesSurviveACodedFile) {
    const auto files = CorpusFiles("emf");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    std::vector<Bytes> images;
    for (const auto& f : files) {
        auto d = ReadWholeFile(f);
        images.emplace_back(d.begin(), d.end());
    }
    auto list = Run(images, true);
    list->CopyToFile(Path("corpus.pvx"));
    TPvPageList opened;
    opened.OpenReportFile(Path("corpus.pvx"));
    for (size_t k = 1; k <= images.size(); ++k) EXPECT_EQ(opened.ReadPage(static_cast<int32_t>(k))->Bytes(), images[k - 1]);
}

TEST_F(PvPageListTest, DamagedRecordsGiveNoPageOrTheImageError) {
    const std::string plainPath = SavedFile("plain.pvx", 3, false);
    const std::string codedPath = SavedFile("coded.pvx", 3, true);
    const Bytes plain = FileBytes(plainPath);
    const Bytes coded = FileBytes(codedPath);
    const int32_t plain2 = I32(plain, 132);
    const int32_t coded2 = I32(coded, 132);
    // Both counts begin at the coded bits, 12 bytes into the record, behind the page number, the
    // next offset and the length. codedLeft runs to the end of the file and so takes in record 3
    // as well, while codedInRecord stops before the closing start offset of record 2.
    const int32_t codedLeft = static_cast<int32_t>(coded.size()) - (coded2 + 12);
    const int32_t codedInRecord = I32(coded, coded2 + 4) - 4 - (coded2 + 12);
    struct Case {
        const char* what;
        const Bytes* base;
        size_t at;
        int32_t value;
        int32_t before;  // page read first, to place the cursor; 0 for none
        int32_t page;
        const char* result;  // "none", "page" or the error text
    };
    // A code is at least one bit long, so n coded bytes can hold at most 8 * n image bytes, and a
    // greater length gives no page. A next offset of coded2 + 40 leaves 40 - 4 - 12 = 24 coded
    // bytes, or 192 bits, too few for the 480 bytes of page 2. In the plain payload, offset 48 is
    // the size that the metafile header states for the whole image, and 108 + 4 is the size field
    // of the record behind that header.
    const Case cases[] = {
        {"image with a damaged record", &plain, static_cast<size_t>(plain2) + 8 + 108 + 4, 4096, 0, 2, "Metafile is not valid"},
        {"image announcing more than the file", &plain, static_cast<size_t>(plain2) + 8 + 48, 1 << 30, 0, 2, "Stream read error"},
        {"next offset pointing back", &plain, 132, 128, 0, 2, "none"},
        {"next offset past the end", &plain, 132, 1 << 30, 0, 2, "none"},
        {"page 1 read with its next offset at the lowest number", &plain, 132, INT32_MIN, 0, 1, "page"},
        {"previous start pointing forward", &plain, static_cast<size_t>(I32(plain, plain2 + 4)) - 4, plain2 + 8, 3, 2, "none"},
        {"previous start inside the header", &plain, static_cast<size_t>(I32(plain, plain2 + 4)) - 4, 100, 3, 2, "none"},
        {"last record pointing into the header", &plain, plain.size() - 4, 127, 0, 3, "none"},
        {"coded length beyond what its record's bits can hold", &coded, static_cast<size_t>(coded2) + 8, codedInRecord * 8 + 1, 0, 2, "none"},
        {"coded length that the file's bits but not its record's hold", &coded, static_cast<size_t>(coded2) + 8, codedLeft * 8, 0, 2, "none"},
        {"coded length of 2 GB", &coded, static_cast<size_t>(coded2) + 8, 0x7FFFFFFF, 0, 2, "none"},
        {"coded length at the record's bound, the image and more", &coded, static_cast<size_t>(coded2) + 8, codedInRecord * 8, 0, 2, "page"},
        {"coded next offset cutting its coded bits", &coded, static_cast<size_t>(coded2) + 4, coded2 + 40, 0, 2, "none"},
        {"coded length 0", &coded, static_cast<size_t>(coded2) + 8, 0, 0, 2, "Metafile is not valid"},
        {"coded length negative", &coded, static_cast<size_t>(coded2) + 8, -5, 0, 2, "Metafile is not valid"},
        {"coded page number unknown", &coded, static_cast<size_t>(coded2), 9, 0, 2, "none"},
    };
    for (const Case& c : cases) {
        Bytes damaged = *c.base;
        PutI32(damaged, c.at, c.value);
        const std::string path = Path("damaged.pvx");
        WriteFile(path, damaged);
        TPvPageList list;
        list.OpenReportFile(path);
        // Reading page 3 first puts the list behind record 2, so that the way to page 2 leads back
        // over the closing start offset damaged in these cases.
        if (c.before != 0) list.ReadPage(c.before);
        std::string result;
        try {
            result = list.ReadPage(c.page) ? "page" : "none";
        } catch (const Exception& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.result) << c.what;
        // Page 1 needs no other record to be found, so it has to be readable after whatever the
        // damaged read did, be it an error or no page.
        auto first = list.ReadPage(1);
        EXPECT_TRUE(first && first->Bytes() == PageImage(1)) << c.what << ": page 1 afterwards";
    }
    // A file cut inside its last record.
    WriteFile(Path("cut.pvx"), Bytes(plain.begin(), plain.end() - 30));
    TPvPageList cut;
    // The check is that opening does not throw. The first record is whole, but the end of the file
    // no longer holds the start offset of record 3.
    cut.OpenReportFile(Path("cut.pvx"));
}

TEST_F(PvPageListTest, SavingOntoTheOpenFileFailsAndSavingElsewhereCopiesIt) {
    const std::string path = SavedFile("open.pvx", 3, true);
    const Bytes original = FileBytes(path);
    TPvPageList list;
    list.OpenReportFile(path);
    try {
        // Creating the target would empty the very file the pages are still read from, so the copy
        // has to fail before a byte of it changes.
        list.CopyToFile(path);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    EXPECT_EQ(FileBytes(path), original);
    EXPECT_EQ(list.ReadPage(2)->Bytes(), PageImage(2));
    list.CopyToFile(Path("other.pvx"));
    EXPECT_EQ(FileBytes(Path("other.pvx")), original);

    const std::string missing = Path("missing.pvx");
    try {
        list.OpenReportFile(missing);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    // A failed open drops the former stream but keeps the former count, so StoredPages alone does
    // not tell whether a file is open.
    EXPECT_EQ(list.PageStream, nullptr);
    EXPECT_EQ(list.StoredPages, 3);
}

TEST_F(PvPageListTest, OneBadRecordCostsOnlyItsOwnPage) {
    constexpr int Pages = 9;
    constexpr int Bad = 5;
    std::vector<Bytes> images;
    for (int k = 1; k <= Pages; ++k) images.push_back(PageImage(k));

    std::vector<Bytes> longer = images;
    longer[Bad - 1].insert(longer[Bad - 1].end(), 64, 0xEE);  // the image's own size stays as it was
    Bytes damagedImage = PlainFile(images);
    // Overwrites the size field of the image record that follows the header, so the fault lies
    // inside the image and the chain stays whole.
    PutI32(damagedImage, RecordStart(damagedImage, Bad) + 8 + EmfHeaderRecordBytes + 4, 4096);
    Bytes coded = FileBytes(SavedFile("coded.pvx", Pages, true));
    Bytes codedEmpty = coded;
    PutI32(codedEmpty, RecordStart(coded, Bad) + 8, 0);
    Bytes codedShort = coded;
    // Half of the 600 bytes of page 5, so the decoded data ends inside the image although the
    // coded bits are all there.
    PutI32(codedShort, RecordStart(coded, Bad) + 8, static_cast<int32_t>(images[Bad - 1].size() / 2));

    struct Fixture {
        const char* what;
        Bytes file;
        const char* bad;  // what reading the bad page gives: "page" or the error text
    };
    const Fixture fixtures[] = {
        {"payload longer than its image", PlainFile(longer), "page"},
        {"damaged image", damagedImage, "Metafile is not valid"},
        {"coded length 0", codedEmpty, "Metafile is not valid"},
        {"coded length short of the image", codedShort, "Stream read error"},
    };
    // Upwards, downwards and mixed. In the last order page 5 comes up three times and is followed
    // by 4, 7 and 1, so that the walk after a failure goes both back and forward.
    const std::vector<int32_t> orders[] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {9, 8, 7, 6, 5, 4, 3, 2, 1},
        {3, 6, 5, 4, 8, 5, 7, 2, 9, 6, 5, 1, 4},
    };
    for (const Fixture& f : fixtures) {
        WriteFile(Path("bad.pvx"), f.file);
        for (const auto& order : orders) {
            TPvPageList list;
            list.OpenReportFile(Path("bad.pvx"));
            std::string read;
            for (int32_t n : order) {
                std::string result;
                try {
                    auto page = list.ReadPage(n);
                    result = !page ? "none" : page->Bytes() == images[n - 1] ? "page" : "other image";
                } catch (const Exception& e) {
                    result = e.what();
                }
                // The pages read so far are part of the message, since a wrong result can depend
                // on where the earlier reads left the list.
                EXPECT_EQ(result, n == Bad ? f.bad : "page") << f.what << ", page " << n << " after " << read;
                read += std::to_string(n) + " ";
            }
        }
    }
}

TEST_F(PvPageListTest, SavingHonoursTheTargetsPermissionsForAnOrdinaryUser) {
    auto list = Run({PageImage(1), PageImage(2)}, false);
    const Bytes saved = Content(*list->PageStream);
    const Bytes old = {'o', 'l', 'd'};
    const std::string folder = folder_.string();
    // Permission bits do not hold back the superuser, so the checks run as an ordinary user. They
    // collect their failures as text instead of using EXPECT, and run.Report brings that text
    // back; an empty one means that each check held.
    const OrdinaryUserRun run = RunAsOrdinaryUser(folder, [&]() -> std::string {
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        auto save = [&](const std::string& path) -> std::string {
            try {
                list->CopyToFile(path);
                return "saved";
            } catch (const Exception& e) {
                return e.what();
            }
        };
        auto filesIn = [](const std::string& path) { return std::distance(fs::directory_iterator(path), {}); };
        auto mode = [](const std::string& path) {
            struct stat st {};
            ::stat(path.c_str(), &st);
            // Drops the file type bits, so that the result can be compared with 0444.
            return st.st_mode & 07777;
        };

        const std::string protectedFile = Path("protected.pvx");
        WriteFile(protectedFile, old);
        ::chmod(protectedFile.c_str(), 0444);
        check(save(protectedFile) == "Cannot create file " + protectedFile, "a 0444 file is refused");
        check(FileBytes(protectedFile) == old && mode(protectedFile) == 0444, "the 0444 file stays as it was");

        const std::string locked = Path("locked");
        const std::string inLocked = locked + "/report.pvx";
        fs::create_directory(locked);
        // The file has to exist before the folder loses its write bit.
        WriteFile(inLocked, old);
        ::chmod(locked.c_str(), 0555);
        check(save(locked + "/new.pvx") == "Cannot create file " + locked + "/new.pvx",
              "no new file in a read-only folder");
        // Nothing can be created or renamed in such a folder, so saving has to write into the
        // existing file itself and cannot go by way of a second one.
        check(save(inLocked) == "saved", "a writable file in a read-only folder is saved");
        check(FileBytes(inLocked) == saved && filesIn(locked) == 1, "it holds the pages, and nothing else is there");

        const std::string linked = Path("linked.pvx");
        const std::string otherName = Path("other-name.pvx");
        WriteFile(linked, old);
        // Putting a new file in the place of the old one would leave the other name with the old
        // content. Equal content under both names and a link count of 2 rule that out.
        fs::create_hard_link(linked, otherName);
        check(save(linked) == "saved", "a hard-linked file is saved");
        check(FileBytes(linked) == saved && FileBytes(otherName) == saved, "both names show the new pages");
        check(fs::hard_link_count(linked) == 2, "the names stay one file");
        {
            TPvPageList loaded;
            loaded.OpenReportFile(otherName);
            // The report was loaded under its other name, so the refusal has to go by the file
            // itself; comparing paths would miss it.
            check(save(linked) == "Cannot create file " + linked, "a hard-linked file that is loaded is refused");
            check(loaded.ReadPage(2) && FileBytes(linked) == saved, "and stays loaded as it was");
        }
        // The four entries are protected.pvx, locked, linked.pvx and other-name.pvx.
        check(filesIn(folder) == 4, "no scratch file is left");

        // Last: the size limit holds for the rest of this process.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The header alone has 128 bytes, so the limit of 64 stops the save. Permissions are not
        // the cause, since the same save went through above.
        check(save(inLocked) == "Stream write error", "a failed write in place is the write error");
        ::chmod(locked.c_str(), 0755);
        // By now the folder can be written again; otherwise an ordinary user could not remove the
        // file in it.
        return failures;
    });
    if (run.Skipped) GTEST_SKIP() << "not run as an ordinary user: " << run.Report;
    EXPECT_EQ(run.Report, "");
}

TEST_F(PvPageListTest, ACodedPageCutShortOrEndingEarlyIsRefusedWithTheReadError) {
    // Noise in the image's padding, so that its coded bits are about as
    // many bytes as the image itself.
    Bytes image = MakeEmf({.TotalBytes = 200000});
    std::mt19937 noise(16);
    // Begins 12 bytes into the record behind the header and stops before the end record, so the
    // fields that frame the records keep their values and the image stays valid.
    for (size_t i = EmfHeaderRecordBytes + 12; i < image.size() - EmfEofRecordBytes; ++i) image[i] = static_cast<uint8_t>(noise());
    const std::string codedPath = Path("coded.pvx");
    Run({image, PageImage(2)}, true)->CopyToFile(codedPath);
    const Bytes coded = FileBytes(codedPath);
    const size_t bits = 128 + 12;  // header, record frame, UncodedLength
    const size_t second = RecordStart(coded, 2);
    const Bytes plain = PlainFile({image, PageImage(2)});
    // The first record claims fewer coded bytes than its image needs, yet
    // enough to hold 200000 bytes at the shortest codes: the decode runs
    // out at the record's end, not into the next record.
    Bytes narrowed = coded;
    // The next offset becomes 140 + 25000 + 4 = 25144, which leaves 25000 coded bytes or exactly
    // 200000 bits. The length thus just passes the bound of one bit for each byte, and the
    // shortage shows only while decoding.
    PutI32(narrowed, 132, static_cast<int32_t>(bits + 200000 / 8 + 4));
    struct Case {
        const char* what;
        Bytes file;
        const char* result;  // "none", "page" or the error text
    };
    auto cut = [](const Bytes& file, size_t kept) { return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kept)); };
    // A length that is itself cut gives no page, while a whole length with too few bits behind it
    // gives the read error. With second - 4 bytes kept only the closing start offset is missing,
    // and the page is refused all the same.
    const Case cases[] = {
        {"cut inside the coded bits", cut(coded, bits + (second - bits) / 2), "Stream read error"},
        {"cut right after the length", cut(coded, bits), "Stream read error"},
        {"cut before the record's own start, every bit there", cut(coded, second - 4), "Stream read error"},
        {"cut inside the length", cut(coded, bits - 2), "none"},
        {"coded bits ending at a record end set too early", narrowed, "Stream read error"},
        {"plain image cut inside", cut(plain, plain.size() / 4), "Stream read error"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("cut.pvx"), c.file);
        TPvPageList list;
        list.OpenReportFile(Path("cut.pvx"));
        // The second attempt begins from what the first failure left behind and has to end in the
        // same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string result;
            try {
                auto page = list.ReadPage(1);
                result = !page ? "none" : page->Bytes() == image ? "page" : "other image";
            } catch (const Exception& e) {
                result = e.what();
            }
            EXPECT_EQ(result, c.result) << c.what << ", attempt " << attempt;
        }
    }
}

TEST_F(PvPageListTest, AfterTheLastPageOfACutFileFailsEveryEarlierPageReadsInAnyOrder) {
    constexpr int Pages = 6;
    // Both orders begin with the failing page; the second comes back to it between the others, so
    // that each good page is also read straight after a failure.
    const std::vector<int32_t> orders[] = {
        {6, 5, 4, 3, 2, 1},
        {6, 2, 6, 4, 6, 5, 6, 3, 1, 6, 2},
    };
    for (bool coded : {false, true}) {
        const Bytes whole = FileBytes(SavedFile("whole.pvx", Pages, coded));
        // Keeps the 8 bytes in front of the last payload and 60 bytes of the payload. The file
        // then ends in payload bytes where the start offset of the last record would be, so the
        // short way from the end to page 6 is gone.
        const size_t cut = RecordStart(whole, Pages) + 8 + 60;
        WriteFile(Path("cut.pvx"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        for (const auto& order : orders) {
            TPvPageList list;
            list.OpenReportFile(Path("cut.pvx"));
            std::string read;
            for (int32_t n : order) {
                std::string result;
                try {
                    auto page = list.ReadPage(n);
                    result = !page ? "none" : page->Bytes() == PageImage(n) ? "page" : "other image";
                } catch (const Exception& e) {
                    result = "error";
                }
                // Whether the last page gives an error or no page is left open; only success is
                // ruled out.
                if (n == Pages) EXPECT_NE(result, "page") << "coded " << coded << " after " << read;
                else EXPECT_EQ(result, "page") << "coded " << coded << ", page " << n << " after " << read;
                read += std::to_string(n) + " ";
            }
        }
    }
}

TEST_F(PvPageListTest, FilesThatAreNoReportFileAreRefusedAtOnce) {
    const Bytes three = FileBytes(SavedFile("three.pvx", 3, false));
    Bytes renumbered = three;
    // The first record has to carry page number 1, and this is checked when the file is opened.
    PutI32(renumbered, 128, 7);
    WriteFile(Path("text.pvx"), Bytes(300, 'x'));
    // The next three files are one byte short of the header, a header without any of its three
    // announced records, and one byte short of the 8 bytes in front of a payload.
    WriteFile(Path("short.pvx"), Bytes(three.begin(), three.begin() + 127));
    WriteFile(Path("header.pvx"), Bytes(three.begin(), three.begin() + 128));
    WriteFile(Path("frame.pvx"), Bytes(three.begin(), three.begin() + 128 + 7));
    WriteFile(Path("renumbered.pvx"), renumbered);
    fs::create_directory(Path("folder.pvx"));
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a loader
    // that simply opened it would hang.
    ASSERT_EQ(::mkfifo(Path("pipe.pvx").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {Path("text.pvx"), "Metafile is not valid"},
        {Path("short.pvx"), "Stream read error"},
        {Path("header.pvx"), "Stream read error"},
        {Path("frame.pvx"), "Stream read error"},
        {Path("renumbered.pvx"), "Metafile is not valid"},
        {Path("folder.pvx"), "Cannot open file " + Path("folder.pvx")},
        {Path("pipe.pvx"), "Cannot open file " + Path("pipe.pvx")},
        {"/dev/zero", "Cannot open file /dev/zero"},
    };
    for (const Case& c : cases) {
        // The window asks whether the name exists before it loads: these do.
        EXPECT_TRUE(FileExists(c.path)) << c.path;
        TPvPageList list;
        // A good file is opened first, so that the null stream and the count of 3 below show what
        // a failed open drops and what it keeps.
        list.OpenReportFile(Path("three.pvx"));
        std::string error = "opened";
        try {
            list.OpenReportFile(c.path);
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(list.PageStream, nullptr) << c.path;
        EXPECT_EQ(list.StoredPages, 3) << c.path;
    }
    EXPECT_FALSE(FileExists(Path("missing.pvx")));
    // What saving an empty report writes: its header alone, 0 pages.
    TPvPageList empty;
    // A header alone is accepted here because it announces 0 pages, unlike header.pvx, which
    // announces 3.
    empty.OpenReportFile(SavedFile("empty.pvx", 0, true));
    EXPECT_EQ(empty.StoredPages, 0);
}
