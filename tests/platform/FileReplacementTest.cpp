/*
 * Checks that saving over a file either takes effect completely or leaves the old content, with no
 * stray copy beside it. Most tests go through Save, which opens a TFileReplacement, writes the
 * content in pieces, commits, and turns an exception into a string to compare. The fixture gives
 * each test an empty folder and cleans up mounts afterwards. The last test is a table of cases,
 * each prepared by the test's user, saved through RunAsOrdinaryUser and then checked for content,
 * permissions and leftover files.
 */
#include "platform/classlib/FileReplacement.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/classlib/Exception.h"
#include "platform/classlib/FileStream.h"
#include "tests/support/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ from one report to the next, so that a mix of two shows.
std::string Report(size_t size, char seed) {
    std::string bytes(size, '\0');
    // Neighbouring bytes differ by 7, which alone would repeat every 256 bytes. The i / 4093 term
    // adds one more every 4093 bytes, so blocks of 4096 taken from different offsets differ as
    // well, and a shifted or repeated block shows.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 4093);
    return bytes;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    // lstat judges a symbolic link itself, not the file it names. A file that has vanished gives
    // 0, which the watcher below reads as showing nothing to others.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

size_t FilesIn(const fs::path& folder) {
    // Hidden names count too, so a leftover copy whose name starts with a dot is noticed.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Saves content over the file as the page list does: written in pieces,
// then committed. The error's message and cause, empty when it worked.
std::string Save(const std::string& target, const std::string& content,
                 const std::function<void(TFileReplacement&)>& meanwhile = nullptr) {
    try {
        TFileReplacement replacement(target);
        // The hook runs when the replacement is already open but nothing has been written, the
        // moment at which a test can disturb the folder.
        if (meanwhile) meanwhile(replacement);
        for (size_t done = 0; done < content.size(); done += 65536) {
            // The last piece is shorter: 100000 bytes go out as 65536 and then 34464. Empty
            // content skips the loop and commits an empty file.
            const auto piece = static_cast<int32_t>(std::min<size_t>(65536, content.size() - done));
            try {
                replacement.Content().WriteBuffer(content.data() + done, piece);
            } catch (EWriteError& e) {
                // The cause must be fetched here, while the replacement still exists; the outer
                // handler runs after its destruction. Since e is a reference and the bare throw
                // passes on the same object, the cause reaches that handler.
                e.Cause = replacement.WriteFailure();
                throw;
            }
        }
        replacement.Commit();
    } catch (const Exception& e) {
        // Joined with a colon, as in "Stream write error: File too large".
        return e.Message + (e.Cause.empty() ? "" : ": " + e.Cause);
    }
    return std::string();
}

// A file the ordinary user of RunAsOrdinaryUser owns, as their own files are.
void WriteOwn(const fs::path& path, const std::string& text) {
    Write(path.string(), text);
    // Only root needs to hand the file over; for any other user the file is already their own. The
    // same number serves as user and group.
    if (::geteuid() == 0) ::chown(path.c_str(), OrdinaryUserId, OrdinaryUserId);
}

// Ignoring the signal makes a write past the limit fail with an error instead of ending the
// process. The hard limit drops along with the soft one, so an unprivileged process cannot raise
// it again.
void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart; whatever an earlier process with the same id
        // left behind is removed first.
        folder_ = fs::temp_directory_path() / ("pvreplace-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = (folder_ / "report.pvx").string();
    }
    void TearDown() override {
        // Mounts go first, since a mount point cannot be removed while something is mounted on it.
        // MNT_DETACH works even when a file there is still open.
        for (const fs::path& mount : mounts_) ::umount2(mount.c_str(), MNT_DETACH);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    // A filesystem of 1 MB at the folder's place, as root only.
    bool MountSmallFilesystem(const fs::path& at) {
        // Whatever the folder held before is hidden by the mount, so a test must create its files
        // afterwards. Only a mount that succeeded is recorded for TearDown.
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
        mounts_.push_back(at);
        return true;
    }

    fs::path folder_;
    std::string target_;
    std::vector<fs::path> mounts_;
};

}  // namespace

TEST_F(FileReplacementTest, CommitReplacesTheFileAndKeepsItsPermissions) {
    Write(target_, "old");
    ::chmod(target_.c_str(), 0640);
    EXPECT_EQ(Save(target_, "new"), "");
    EXPECT_EQ(Read(target_), "new");
    EXPECT_EQ(ModeOf(target_), 0640u);
    // A single entry means the copy took the target's name and did not stay beside it.
    EXPECT_EQ(FilesIn(folder_), 1u);
}

TEST_F(FileReplacementTest, ANewFileIsCreatedAsAnyNewFileIs) {
    // A fixed mask makes the expected mode predictable: 0666 without the bits of 022 is 0644. The
    // previous mask returns before the checks.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Save(target_, "new"), "");
    ::umask(mask);
    EXPECT_EQ(Read(target_), "new");
    EXPECT_EQ(ModeOf(target_), 0644u);
}

TEST_F(FileReplacementTest, AnUncommittedReplacementLeavesTheOldFileAndNoCopy) {
    const std::string otherName = (folder_ / "other.pvx").string();
    // The two rounds cover both ways of writing: a file with one name goes through a copy, a
    // hard-linked one is written in place. Either way, the seven bytes written must be gone once
    // the replacement is destroyed without Commit.
    for (bool linked : {false, true}) {
        Write(target_, "old");
        if (linked) fs::create_hard_link(target_, otherName);
        {
            TFileReplacement replacement(target_);
            EXPECT_EQ(replacement.InPlace(), linked);
            replacement.Content().WriteBuffer("partial", 7);
        }
        EXPECT_EQ(Read(target_), "old") << linked;
        // The linked round has two entries because the second name counts as well.
        EXPECT_EQ(FilesIn(folder_), linked ? 2u : 1u);
    }
}

TEST_F(FileReplacementTest, AFileHeldOpenForReadingCannotBeReplaced) {
    Write(target_, "loaded");
    // Stays open across the attempt, even sharing everything, and the refusal comes from the
    // constructor, before any content could be written.
    TFileStream loaded(target_, fmOpenRead | fmShareDenyNone);
    try {
        TFileReplacement replacement(target_);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target_);
    }
    EXPECT_EQ(Read(target_), "loaded");
    EXPECT_EQ(FilesIn(folder_), 1u);
}

TEST_F(FileReplacementTest, WritingThroughALinkReplacesTheFileItNames) {
    Write(target_, "old");
    std::string link = (folder_ / "link.pvx").string();
    fs::create_symlink(target_, link);
    EXPECT_EQ(Save(link, "new"), "");
    // Had the link's own name been replaced, an ordinary file would stand here and the target
    // would still say "old".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target_), "new");
}

TEST_F(FileReplacementTest, AFolderOrAMissingFolderGivesCannotCreate) {
    // Two failures with one exception type: the target is itself a folder, or its parent does not
    // exist.
    EXPECT_THROW(TFileReplacement(folder_.string()), EFCreateError);
    EXPECT_THROW(TFileReplacement((folder_ / "no" / "such.pvx").string()), EFCreateError);
}

TEST_F(FileReplacementTest, AHardLinkedFileIsWrittenInPlaceForAllItsNames) {
    Write(target_, Report(300000, 'a'));
    const std::string otherName = (folder_ / "other.pvx").string();
    fs::create_hard_link(target_, otherName);
    // Growing, shrinking and emptying the file. Shrinking from 500000 to 1000 bytes would leave an
    // old tail if the file were not cut to length, and the empty report does so without writing a
    // single piece.
    for (const size_t size : {size_t(500000), size_t(1000), size_t(0)}) {
        const std::string report = Report(size, 'b');
        EXPECT_EQ(Save(target_, report), "");
        EXPECT_EQ(Read(otherName), report) << size;
        // A renamed copy would be a new file with one name, leaving the other name on the old
        // content; a count of 2 shows the same file is still behind both.
        EXPECT_EQ(fs::hard_link_count(target_), 2u);
        EXPECT_EQ(FilesIn(folder_), 2u) << "no copy beside them";
    }
}

TEST_F(FileReplacementTest, TheCopyCarriesTheFilesAttributesAndAccessList) {
    Write(target_, "old");
    ::chmod(target_.c_str(), 0640);
    // An access list giving uid 65533 read: the user, group and other
    // entries that the mode holds, one named user, and the mask.
    struct Entry {
        // The fields take 2, 2 and 4 bytes with no padding, so the array can be copied as raw
        // bytes into the attribute's layout.
        uint16_t tag, perm;
        uint32_t id;
    };
    // The attribute's value begins with a four-byte version, then the entries in rising tag order.
    // Five entries of 8 bytes make 44 bytes in total. Entries that name nobody carry ~0u as their
    // id.
    const uint32_t header = 2;
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65533}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string acl(reinterpret_cast<const char*>(&header), 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (::setxattr(target_.c_str(), "user.origin", "run 7", 5, 0) != 0 ||
        ::setxattr(target_.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder's filesystem keeps no extended attributes or access lists";
    EXPECT_EQ(Save(target_, "new"), "");
    char value[256];
    const ssize_t origin = ::getxattr(target_.c_str(), "user.origin", value, sizeof value);
    // getxattr returns -1 when the attribute is missing; taking that as length 0 gives an empty
    // string, so the comparison fails cleanly.
    EXPECT_EQ(std::string(value, origin > 0 ? static_cast<size_t>(origin) : 0), "run 7");
    const ssize_t list = ::getxattr(target_.c_str(), "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(std::string(value, list > 0 ? static_cast<size_t>(list) : 0), acl);
    // With an access list present, the group digit of the mode shows the mask, here 4, so 0640
    // also confirms that the mask survived.
    EXPECT_EQ(ModeOf(target_), 0640u);
}

// Each save runs as an ordinary user: the permissions it meets are the
// ones a user meets. Prepare runs as the test's own user before it.
TEST_F(FileReplacementTest, ASaveShowsNoOneMoreAndLosesNothingOfTheOldFile) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> prepare;  // why it cannot run here, empty when it can
        std::function<std::string(const fs::path&)> save;     // what went wrong, empty when nothing did
        // Runs last, as the test's own user, and judges what is on disk; empty when it is as
        // expected.
        std::function<std::string(const fs::path&)> check;
    };
    const std::string old = Report(100000, 'o');
    const std::string bigger = Report(400000, 'n');
    // Any id other than the saving user's would do. That user gets at the file through its group
    // alone.
    const uid_t otherOwner = OrdinaryUserId - 1;
    // Builds a check that each name still holds the old report and that nothing else is in the
    // folder apart from the filler. The names are copied because the returned function outlives
    // this call; old lives as long as the table.
    auto keptOld = [&old](const std::vector<std::string>& names) {
        return [&old, names](const fs::path& at) -> std::string {
            for (const std::string& name : names)
                if (Read((at / name).string()) != old) return name + " lost its old report";
            return FilesIn(at) == names.size() + (fs::exists(at / "filler") ? 1 : 0) ? "" : "files were left behind";
        };
    };
    auto linkedPair = [&old](const fs::path& at) {
        WriteOwn(at / "report.pvx", old);
        fs::create_hard_link(at / "report.pvx", at / "other.pvx");
    };
    const Case cases[] = {
        {"a private file stays private while it is saved",
         [&](const fs::path& at) {
             WriteOwn(at / "report.pvx", old);
             ::chmod((at / "report.pvx").c_str(), 0600);
             return std::string();
         },
         [&](const fs::path& at) {
             std::atomic<bool> saving{true};
             // Written by the watcher alone and read after join, so it needs no lock of its own.
             std::string seen;
             std::thread watcher([&] {
                 std::error_code error;
                 while (saving)
                     for (const auto& entry : fs::directory_iterator(at, error))
                         if (const unsigned mode = ModeOf(entry.path().string()); mode & 077) {
                             char octal[8];
                             std::snprintf(octal, sizeof octal, "%04o", mode);
                             seen = entry.path().filename().string() + " showed mode " + octal;
                         }
             });
             std::string error;
             // Twenty saves of 4 MB give the watcher many chances to catch a copy that is briefly
             // readable by others. The loop ends at the first failed save, whose error is then
             // reported in preference to the sighting.
             for (int i = 0; i < 20 && error.empty(); ++i) error = Save((at / "report.pvx").string(), Report(4000000, 'p'));
             saving = false;
             watcher.join();
             return error.empty() ? seen : error;
         },
         [](const fs::path& at) -> std::string {
             if (ModeOf((at / "report.pvx").string()) != 0600) return "the saved report is not 0600";
             return Read((at / "report.pvx").string()) == Report(4000000, 'p') ? "" : "not saved";
         }},
        {"another owner's group-writable file keeps its owner, group and mode",
         [&](const fs::path& at) -> std::string {
             if (::geteuid() != 0) return "only root can make a file of another owner";
             Write((at / "report.pvx").string(), old);
             ::chown((at / "report.pvx").c_str(), otherOwner, OrdinaryUserId);
             ::chmod((at / "report.pvx").c_str(), 0664);
             return std::string();
         },
         [&](const fs::path& at) { return Save((at / "report.pvx").string(), bigger); },
         [&](const fs::path& at) -> std::string {
             const std::string path = (at / "report.pvx").string();
             struct stat st {};
             ::stat(path.c_str(), &st);
             if (st.st_uid != otherOwner || st.st_gid != OrdinaryUserId || (st.st_mode & 07777) != 0664)
                 return "owner, group or mode changed";
             if (Read(path) != bigger) return "not saved";
             // Giving up root cannot be undone, so a child does it and tries to open the file as
             // its owner. _exit keeps the child from running the test program's own cleanup.
             const pid_t owner = ::fork();
             if (owner == 0) ::_exit(::setuid(otherOwner) == 0 && ::open(path.c_str(), O_RDWR) >= 0 ? 0 : 1);
             // A starting value of 1 does not read as a normal exit, so a failed waitpid counts as
             // failure.
             int status = 1;
             ::waitpid(owner, &status, 0);
             return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "its owner cannot open it";
         }},
        {"a hard-linked file on a full filesystem keeps both names",
         [&](const fs::path& at) -> std::string {
             if (::geteuid() != 0 || !MountSmallFilesystem(at)) return "a small filesystem needs root";
             // The pair is made after the mount and before the filler, so that the old report fits
             // and the filler takes what is left.
             linkedPair(at);
             std::ofstream filler(at / "filler", std::ios::binary);
             const std::string block(4096, 'f');
             // Writes until the stream fails, which is when the filesystem is full. The new report
             // is 300000 bytes longer than the old one and finds no room.
             while (filler.write(block.data(), block.size())) {
             }
             return std::string();
         },
         [&](const fs::path& at) {
             const std::string error = Save((at / "report.pvx").string(), bigger);
             return error == "Stream write error: No space left on device" ? "" : "the save gave: " + error;
         },
         keptOld({"report.pvx", "other.pvx"})},
        {"a hard-linked file under a size limit keeps both names",
         [&](const fs::path& at) {
             linkedPair(at);
             return std::string();
         },
         [&](const fs::path& at) {
             // The limit lies between the old 100000 bytes and the new 400000. Three pieces end at
             // 196608; the fourth would end at 262144, so the failure comes in the middle of the
             // save.
             LimitFileSize(200000);
             const std::string error = Save((at / "report.pvx").string(), bigger);
             return error == "Stream write error: File too large" ? "" : "the save gave: " + error;
         },
         keptOld({"report.pvx", "other.pvx"})},
        {"a name near the limit under a size limit keeps the old report",
         [&](const fs::path& at) {
             // File names on common Linux filesystems may have 255 bytes. A name of 245 leaves
             // ten, so a copy's name formed by adding more than that to the target's would not
             // fit.
             WriteOwn(at / std::string(245, 'r'), old);
             return std::string();
         },
         [&](const fs::path& at) {
             LimitFileSize(200000);
             const std::string error = Save((at / std::string(245, 'r')).string(), bigger);
             return error == "Stream write error: File too large" ? "" : "the save gave: " + error;
         },
         keptOld({std::string(245, 'r')})},
        {"a link swapped in for the copy's name changes no other file",
         [&](const fs::path& at) {
             WriteOwn(at / "report.pvx", old);
             WriteOwn(at / "victim.pvx", "victim");
             ::chmod((at / "victim.pvx").c_str(), 0600);
             return std::string();
         },
         [&](const fs::path& at) {
             // Once the replacement is open, each dot name in the folder is exchanged for a link
             // to the victim file. The commit has to notice that the name no longer leads to its
             // copy and refuse.
             const std::string error = Save((at / "report.pvx").string(), bigger, [&](TFileReplacement&) {
                 for (const auto& entry : fs::directory_iterator(at)) {
                     const std::string name = entry.path().filename().string();
                     if (name[0] != '.') continue;
                     fs::remove(entry.path());
                     fs::create_symlink(at / "victim.pvx", entry.path());
                 }
             });
             return error.rfind("Cannot create file", 0) == 0 ? "" : "the save gave: " + error;
         },
         [&](const fs::path& at) -> std::string {
             // The mode is compared as well, since carrying permissions over through the link
             // would alter the victim without touching its content.
             if (Read((at / "victim.pvx").string()) != "victim" || ModeOf((at / "victim.pvx").string()) != 0600)
                 return "the linked file changed";
             return Read((at / "report.pvx").string()) == old ? "" : "the report changed";
         }},
        {"a folder that takes no new file has the file written in place",
         [&](const fs::path& at) {
             WriteOwn(at / "report.pvx", old);
             return std::string();
         },
         [&](const fs::path& at) {
             ::chmod(at.c_str(), 0555);
             // Without write permission on the folder no copy can be created, yet the file itself
             // is still writable by its owner. The folder's permission returns before the result
             // is passed on.
             const std::string error = Save((at / "report.pvx").string(), bigger);
             ::chmod(at.c_str(), 0755);
             return error;
         },
         [&](const fs::path& at) { return Read((at / "report.pvx").string()) == bigger ? "" : "not saved"; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path at = folder_ / ("case" + std::to_string(index++));
        fs::create_directories(at);
        // A case that cannot run here is reported and passed over; GTEST_SKIP would leave the
        // function and drop the remaining cases.
        if (const std::string absent = c.prepare(at); !absent.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << absent << "\n";
            continue;
        }
        const OrdinaryUserRun run = RunAsOrdinaryUser(at.string(), [&] { return c.save(at); });
        if (run.Skipped) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << run.Report << "\n";
            continue;
        }
        // The save and the resulting files are judged separately, so a save that reported the
        // expected error can still fail on what it left behind.
        EXPECT_EQ(run.Report, "");
        EXPECT_EQ(c.check(at), "");
    }
}
