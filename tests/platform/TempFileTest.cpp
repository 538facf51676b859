/*
 * Tests temporary paths and files, the conversion of dates to day counts, and the check for a
 * fresh private file. Tests that touch the disk work in a folder that FreshFolder empties first,
 * so leftovers of an earlier run can't affect names or results. The TMPDIR variable belongs to the
 * whole process, so the test that changes it does so through an object that restores it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/winapi/DateTime.h"
#include "platform/winapi/FileApi.h"
#include "platform/winapi/TempFile.h"

namespace fs = std::filesystem;

namespace {

// Points $TMPDIR at a fresh folder for one test and puts it back afterwards.
class TempFolderEnvironment {
public:
    explicit TempFolderEnvironment(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~TempFolderEnvironment() {
        if (saved_) setenv("TMPDIR", saved_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    // Empty when TMPDIR was not set at all, which differs from set but blank; the destructor then
    // removes the variable instead of setting it.
    std::optional<std::string> saved_;
};

// Deletes whatever stands under that name before creating the folder. The returned path has no
// slash at its end.
std::string FreshFolder(const char* name) {
    fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

}  // namespace

TEST(TempFileTest, TempPathComesFromTmpdirOrTmpAndEndsInSlash) {
    char buffer[255];
    {
        TempFolderEnvironment env("/some/where");
        // The result counts the 12 characters of "/some/where/" without the terminating 0. A
        // buffer of 12 is therefore too small and gives 0, while 13 is just enough.
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 12u);
        EXPECT_STREQ(buffer, "/some/where/");
        EXPECT_EQ(GetTempPathA(12, buffer), 0u) << "no room for the terminating 0";
        EXPECT_EQ(GetTempPathA(13, buffer), 12u);
    }
    {
        TempFolderEnvironment env("");
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 5u);
        EXPECT_STREQ(buffer, "/tmp/");
    }
}

TEST(TempFileTest, NewNameIsCreatedExclusivelyAndPrivately) {
    const std::string folder = FreshFolder("pvtest-tempname") + "/";
    char name[MAX_PATH];
    // With 0 as the number the function picks one itself, creates the file and returns the number,
    // which appears in the name in hexadecimal.
    const UINT first = GetTempFileNameA(folder.c_str(), "PVX", 0, name);
    ASSERT_NE(first, 0u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "PVX%X.tmp", first);
    EXPECT_EQ(std::string(name), folder + expected);
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the file's place would fail the
    // regular-file check.
    ASSERT_EQ(::lstat(name, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    char second[MAX_PATH];
    // The first file still exists, so an exclusive create has to settle on another name.
    ASSERT_NE(GetTempFileNameA(folder.c_str(), "PVX", 0, second), 0u);
    EXPECT_STRNE(name, second);
    EXPECT_EQ(DeleteFileA(name), 1);
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(DeleteFileA(name), 0);
    fs::remove_all(folder);
}

TEST(TempFileTest, GivenNumberOnlyFormsTheName) {
    const std::string folder = FreshFolder("pvtest-tempgiven");
    char name[MAX_PATH];
    // A number other than 0 is used as given and no file is created. The prefix is cut to three
    // characters, and the folder gets the slash it lacks.
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "PVXLONG", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(std::string(name), folder + "/PVX1A2B.tmp");
    EXPECT_FALSE(fs::exists(name));
    fs::remove_all(folder);
}

TEST(TempFileTest, MissingFolderMakesNoName) {
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA("/nonexistent-pvx-folder/", "PVX", 0, name), 0u);
    EXPECT_STREQ(name, "");
}

TEST(DateTimeTest, DayCountOfCalendarDates) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
    // Days count from 30 December 1899 and the time of day is the fraction: noon adds 0.5, and 6
    // o'clock adds 0.25 to day 61 in the next check.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 3, 1, 6, 0, 0, 0), 61.25);
    EXPECT_NEAR(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), 45351.0 + 86399999.0 / 86400000.0, 1e-9);
    const double example = EncodeDateTime(2000, 1, 1, 12, 0, 0, 0);
    const uint8_t bytes[8] = {0x00, 0x00, 0x00, 0x00, 0xD0, 0xD5, 0xE1, 0x40};
    EXPECT_EQ(std::memcmp(&example, bytes, 8), 0);
}

TEST(DateTimeTest, NowIsTodaysLocalTime) {
    const time_t seconds = std::time(nullptr);
    tm local {};
    localtime_r(&seconds, &local);
    const double expected =
        EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0);
    // The clock is read twice and the expected value has no milliseconds, so two seconds of
    // difference are allowed, expressed in days.
    EXPECT_NEAR(Now(), expected, 2.0 / 86400.0);
}

TEST(FileApiTest, OnlyAFreshPrivateFileCountsAsOurs) {
    const std::string folder = FreshFolder("pvtest-fresh");
    char name[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(folder.c_str(), "PVX", 0, name), 0u);
    auto check = [&](const char* path) {
        int fd = ::open(path, O_RDONLY);
        bool fresh = IsFreshPrivateFile(fd);
        ::close(fd);
        return fresh;
    };
    EXPECT_TRUE(check(name));
    const std::string second = folder + "/second-name";
    // A hard link leaves the file's content and mode alone but gives it a second name, and that
    // alone must be enough to refuse it.
    fs::create_hard_link(name, second);
    EXPECT_FALSE(check(name)) << "a file with another name";
    // Back to a single name, so the next refusal can only come from the content.
    fs::remove(second);
    { std::FILE* f = std::fopen(name, "w"); std::fputs("x", f); std::fclose(f); }
    EXPECT_FALSE(check(name)) << "a file with content";
    EXPECT_FALSE(check(folder.c_str())) << "a folder";
    EXPECT_FALSE(IsFreshPrivateFile(-1));
    fs::remove_all(folder);
}
