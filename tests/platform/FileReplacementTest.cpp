#include "platform/classlib/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/classlib/Exception.h"
#include "platform/classlib/FileStream.h"

namespace fs = std::filesystem;

namespace {

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("pvreplace-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = (folder_ / "report.pvx").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t FilesInFolder() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {})); }

    fs::path folder_;
    std::string target_;
};

}  // namespace

TEST_F(FileReplacementTest, CommitReplacesTheFileAndKeepsItsPermissions) {
    Write(target_, "old");
    ::chmod(target_.c_str(), 0640);
    {
        TFileReplacement replacement(target_);
        EXPECT_EQ(fs::path(replacement.WriteName()).parent_path(), folder_);
        Write(replacement.WriteName(), "new");
        replacement.Commit();
    }
    EXPECT_EQ(Read(target_), "new");
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AnUncommittedReplacementLeavesTheOldFileAndNoScratch) {
    Write(target_, "old");
    try {
        TFileReplacement replacement(target_);
        Write(replacement.WriteName(), "partial");
        throw EWriteError();
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(Read(target_), "old");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AFileHeldOpenForReadingCannotBeReplaced) {
    Write(target_, "loaded");
    TFileStream loaded(target_, fmOpenRead | fmShareDenyNone);
    try {
        TFileReplacement replacement(target_);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target_);
    }
    EXPECT_EQ(Read(target_), "loaded");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, WritingThroughALinkReplacesTheFileItNames) {
    Write(target_, "old");
    std::string link = (folder_ / "link.pvx").string();
    fs::create_symlink(target_, link);
    TFileReplacement replacement(link);
    Write(replacement.WriteName(), "new");
    replacement.Commit();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target_), "new");
}

TEST_F(FileReplacementTest, AFolderOrAMissingFolderGivesCannotCreate) {
    EXPECT_THROW(TFileReplacement(folder_.string()), EFCreateError);
    EXPECT_THROW(TFileReplacement((folder_ / "no" / "such.pvx").string()), EFCreateError);
}

TEST_F(FileReplacementTest, AHardLinkedFileIsWrittenInPlaceAndNeverRemoved) {
    Write(target_, "old");
    const std::string otherName = (folder_ / "other.pvx").string();
    fs::create_hard_link(target_, otherName);
    {
        TFileReplacement replacement(target_);
        EXPECT_TRUE(replacement.InPlace());
        EXPECT_EQ(replacement.WriteName(), target_);
        EXPECT_EQ(FilesInFolder(), 2u) << "no scratch file";
        Write(replacement.WriteName(), "partial");
    }  // not committed: a file written in place keeps what it got
    EXPECT_EQ(Read(otherName), "partial");
    {
        TFileReplacement replacement(target_);
        Write(replacement.WriteName(), "new");
        replacement.Commit();
    }
    EXPECT_EQ(Read(target_), "new");
    EXPECT_EQ(Read(otherName), "new");
    EXPECT_EQ(fs::hard_link_count(target_), 2u);
}
