// INI files of odd shape that the fuzzer found a write to damage.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_files.h"

namespace corvane {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// The first line of the file ends with a lone CR, so added key lines end with one too; an
// added line standing before an empty LF line must not swallow it.
TEST(HostileIni, AddedLineWithLoneCrKeepsEmptyLineAfterIt) {
    TempDir dir;
    const std::string ini = dir.file("test.ini");
    writeFile(ini, "; old editor\r[DATA]\nDIR=1\n\n\n[After]\nA=1\n");
    ASSERT_TRUE(platform::writeProfileString("DATA", "Margin", "10", ini.c_str()));
    ASSERT_TRUE(platform::writeProfileString("DATA", "West", "0", ini.c_str()));
    EXPECT_EQ(readFile(ini), "; old editor\r[DATA]\nDIR=1\nMargin=10\r\nWest=0\r\n\n\n[After]\nA=1\n");
    char value[16];
    platform::getProfileString("DATA", "West", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "0");
    EXPECT_EQ(platform::getProfileInt("After", "A", 0, ini.c_str()), 1);
}

}  // namespace
}  // namespace corvane
