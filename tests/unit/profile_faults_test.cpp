// The Linux profile layer's write when a file call fails: each failure on the way from reading
// the old file to renaming the new one over it leaves the old file whole and no temporary file
// behind; a failure the write can do without (the owner, the mode, the lock, the listing of
// stale temporaries) does not stop it.
#include "posix_faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.h"
#include "test_files.h"

namespace corvane::testing_faults {
namespace {

namespace fs = std::filesystem;
using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// openat failing with ERROR for the opens that ask for FLAG and not for O_PATH (which opens a
// file's folder to name the file in it), the real openat for the others.
template <int Flag, int Error>
int failOpening(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & Flag) != 0 && (flags & O_PATH) == 0) return failing<Error, int>(folder, path, flags, mode);
    return posixDefaults.openat(folder, path, flags, mode);
}

// close that closes, then reports a delayed write error, as a network file system may.
int closeReportingEio(int fd) {
    posixDefaults.close(fd);
    errno = EIO;
    return -1;
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

const std::string oldText = "; kept\r\n[DATA]\r\nDIR=0\r\n";
const std::string newText = "; kept\r\n[DATA]\r\nDIR=1\r\n";

TEST(ProfileFaults, EachFailureLeavesTheOldFileWholeAndNoTemporaryFile) {
    struct Case {
        const char* what;
        void (*install)();
        bool written;
    };
    const Case cases[] = {
        {"the old file cannot be read", [] { posixCalls.read = failing<EIO>; }, false},
        {"the old file's status cannot be had", [] { posixCalls.fstat = failing<EIO>; }, false},
        {"this user may not write the file", [] { posixCalls.faccessat = failing<EACCES>; }, false},
        {"no room for the temporary file", [] { posixCalls.openat = failOpening<O_CREAT, ENOSPC>; }, false},
        {"the folder vanished before the temporary file", [] { posixCalls.openat = failOpening<O_CREAT, ENOENT>; },
         false},
        {"a full disk at the first byte", [] { diskWithRoom(0, ENOSPC); }, false},
        {"a short write, then a full disk", [] { diskWithRoom(5, ENOSPC); }, false},
        {"a short write, then a drive error", [] { diskWithRoom(5, EIO); }, false},
        {"fsync fails", [] { posixCalls.fsync = failing<EIO>; }, false},
        {"close reports a delayed error", [] { posixCalls.close = closeReportingEio; }, false},
        {"rename refused", [] { posixCalls.renameat = failing<EACCES>; }, false},
        {"rename finds the folder gone", [] { posixCalls.renameat = failing<ENOENT>; }, false},
        // Failures the write goes on without.
        {"the owner cannot be given back", [] { posixCalls.fchown = failing<EPERM>; }, true},
        {"the mode cannot be set", [] { posixCalls.fchmod = failing<EPERM>; }, true},
        {"the folder cannot be opened for its lock", [] { posixCalls.openat = failOpening<O_DIRECTORY, EACCES>; },
         true},
        {"a file system without locks", [] { posixCalls.flock = failing<ENOLCK>; }, true},
        {"stale temporaries cannot be listed", [] { posixCalls.fdopendir = failing<EMFILE>; }, true},
        {"no descriptor left to list them", [] { posixCalls.dup = failing<EMFILE>; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string ini = dir.file("Corvane.ini");
        writeFile(ini, oldText);
        bool written = false;
        {
            SwappedCalls swapped;
            c.install();
            written = platform::writeProfileString("DATA", "DIR", "1", ini.c_str());
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(readFile(ini), c.written ? newText : oldText);
        EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"Corvane.ini"});
    }
}

// When the temporary file can be neither renamed nor removed, it stays until the next write
// in the folder, which takes it away.
TEST(ProfileFaults, ATemporaryFileThatCouldNotBeRemovedGoesAtTheNextWrite) {
    TempDir dir;
    const std::string ini = dir.file("Corvane.ini");
    writeFile(ini, oldText);
    {
        SwappedCalls swapped;
        posixCalls.renameat = failing<EIO>;
        posixCalls.unlinkat = failing<EIO>;
        EXPECT_FALSE(platform::writeProfileString("DATA", "DIR", "1", ini.c_str()));
    }
    EXPECT_EQ(readFile(ini), oldText);
    EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
    EXPECT_TRUE(platform::writeProfileString("DATA", "DIR", "1", ini.c_str()));
    EXPECT_EQ(readFile(ini), newText);
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"Corvane.ini"});
}

// A file that cannot be read gives the defaults, as a missing one does.
TEST(ProfileFaults, AFileThatCannotBeReadGivesTheDefaults) {
    TempDir dir;
    const std::string ini = dir.file("Corvane.ini");
    writeFile(ini, "[DATA]\r\nDIR=3\r\nVersion=ver9\r\n");
    SwappedCalls swapped;
    posixCalls.read = failing<EIO>;
    EXPECT_EQ(platform::getProfileInt("DATA", "DIR", 7, ini.c_str()), 7);
    char text[16];
    EXPECT_EQ(platform::getProfileString("DATA", "Version", "none", text, sizeof text, ini.c_str()), 4u);
    EXPECT_STREQ(text, "none");
}

}  // namespace
}  // namespace corvane::testing_faults
