// A batch of profile reads opens each file once, and never hands out a file's old text: a read
// after the batch, or after a write within it, sees the file as it is.
#include "posix_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "settings/setting_keys.h"
#include "settings/settings_record.h"
#include "test_files.h"

namespace corvane::testing_faults {
namespace {

using testing_files::TempDir;
using testing_files::writeFile;

// The opens of files for reading, counted; the calls themselves are the real ones.
int readOpens = 0;
int countingOpen(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0) ++readOpens;
    return posixDefaults.openat(folder, path, flags, mode);
}

class ProfileBatch : public ::testing::Test {
protected:
    void SetUp() override {
        readOpens = 0;
        posixCalls.openat = countingOpen;
    }
    SwappedCalls swapped_;
    TempDir dir_;
    const std::string ini_ = dir_.file("Corvane.ini");
};

TEST_F(ProfileBatch, ALoadOpensTheFileOnceAndReadsEveryKey) {
    writeFile(ini_, "[DATA]\r\nMargin=7\r\nPsdecelerate=3.5\r\nWest=1x\r\nRecord=1\r\n");
    SettingsRecord record("");
    readOpens = 0;
    ASSERT_TRUE(record.load(ini_.c_str()));
    EXPECT_EQ(readOpens, 1);
    EXPECT_EQ(record.Margin, 7);
    EXPECT_EQ(record.Psdecelerate, 3.5);
    EXPECT_EQ(record.West, 1);
    // West's text, read a second time, from the copy (the readable keys come first in the list)
    EXPECT_STREQ(record.unusable[static_cast<int>(SettingKey::West)].text, "1x");
    EXPECT_EQ(record.Record, 1);
    EXPECT_EQ(record.PsMaxspeed, 120);  // not in the file
}

TEST_F(ProfileBatch, ReadsSeeTheFileAsItIs) {
    const std::string other = dir_.file("ATS.INI");
    writeFile(ini_, "[DATA]\nDIR=1\n");
    writeFile(other, "[DATA]\nDIR=5\n");
    auto dir = [](const std::string& path) { return platform::getProfileInt("DATA", "DIR", -1, path.c_str()); };
    {
        const platform::ProfileReadBatch batch;
        {
            const platform::ProfileReadBatch inner;  // does nothing: its end keeps the outer copy
            EXPECT_EQ(dir(ini_), 1);
        }
        EXPECT_EQ(dir(ini_), 1);
        EXPECT_EQ(readOpens, 1);
        EXPECT_EQ(dir(dir_.file("missing.ini")), -1);
        EXPECT_EQ(dir(other), 5);  // another file is read, and then the first one again
        EXPECT_EQ(dir(ini_), 1);
        EXPECT_EQ(readOpens, 4);
        ASSERT_TRUE(platform::writeProfileString("DATA", "DIR", "2", ini_.c_str()));
        EXPECT_EQ(dir(ini_), 2);  // a write drops the copy
    }
    writeFile(ini_, "[DATA]\nDIR=3\n");  // another writer, the same size
    EXPECT_EQ(dir(ini_), 3);
    const platform::ProfileReadBatch batch;
    EXPECT_EQ(dir(ini_), 3);  // a new batch reads the file anew
}

}  // namespace
}  // namespace corvane::testing_faults
