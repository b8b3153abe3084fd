// The settings record: defaults, reading an INI file over them, writing all keys back.
#include <gtest/gtest.h>

#include "settings/settings_record.h"
#include "test_files.h"

namespace corvane {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// The exact bytes a fresh write gives: one DATA section, CRLF endings, keys in a fixed order,
// doubles printed with six decimals and text keys as written.
const char* const allDefaultsWritten =
    "[DATA]\r\nSnEnabled=0\r\nPEnabled=0\r\nPsEnabled=1\r\nEBEnabled=0\r\nLogEnabled=0\r\n"
    "PsMaxspeed=120\r\nSpeedmeter=65\r\nPsdecelerate=2.600000\r\nPdecelerate=2.400000\r\n"
    "BarFullGauge=140.000000\r\nBarFullNumber=60\r\nSnSpeedTimer=550\r\nDIR=0\r\nMargin=10\r\n"
    "ATCdisplay=0\r\nWest=0\r\nVersion=ver2.20\r\nOutputLogSn=false\r\nOutputLogP=false\r\n"
    "OutputLogPs=false\r\n";

// A load of a missing file returns false but still records its path and leaves every field at its
// default.
TEST(SettingsRecord, MissingFileKeepsDefaultsAndWritesAllKeysInOrder) {
    TempDir dir;
    SettingsRecord record;
    EXPECT_FALSE(record.load(dir.file("Corvane.ini").c_str()));
    EXPECT_EQ(record.lastPath, dir.file("Corvane.ini"));
    EXPECT_EQ(record.PsEnabled, 1);
    EXPECT_EQ(record.Psdecelerate, 2.6);
    EXPECT_TRUE(record.transfer(dir.file("Corvane.ini").c_str(), SettingsRecord::Direction::writing));
    EXPECT_EQ(readFile(dir.file("Corvane.ini")), allDefaultsWritten);
}

// An empty path makes load fall back to defaultPath, which is recorded as lastPath even though the
// file is not there.
TEST(SettingsRecord, EmptyPathUsesAtsIniInWorkingFolder) {
    SettingsRecord record;
    setText(record.defaultPath, "/nonexistent-folder/ATS.INI");
    EXPECT_FALSE(record.load(""));
    EXPECT_STREQ(record.lastPath, "/nonexistent-folder/ATS.INI");
}

TEST(SettingsRecord, PathLongerThanItsRoomIsNotRead) {
    // Longer than any path the module makes: not read, and not kept for Dispose, also not cut
    // short (a shortened path could name another file).
    std::string longPath = "/tmp";
    while (longPath.size() < platform::pathBufferSize) longPath += "/" + std::string(200, 'a');
    // Each loop step adds 201 characters until the length reaches pathBufferSize, so with the file
    // name the path is surely past the buffer.
    longPath += "/Corvane.ini";
    SettingsRecord record;
    EXPECT_FALSE(record.load(longPath.c_str()));
    EXPECT_STREQ(record.lastPath, "");
}

// The section and key names match in any letter case, and spaces around keys and values are
// trimmed. Text keys such as Version and OutputLogSn keep their defaults whatever the file says.
TEST(SettingsRecord, ReadsKeysInAnySpellingAndSkipsTexts) {
    TempDir dir;
    writeFile(dir.file("a.ini"),
              "[data]\nSnEnabled=1\n PEnabled = 2 \nsnSPEEDtimer=300\nVersion=abc\nOutputLogSn=true\n"
              "Psdecelerate=3\nPdecelerate=\nBarFullGauge=2,6\nMargin=-4\n");
    SettingsRecord record;
    EXPECT_TRUE(record.load(dir.file("a.ini").c_str()));
    EXPECT_EQ(record.SnEnabled, 1);
    EXPECT_EQ(record.PEnabled, 2);
    EXPECT_EQ(record.SnSpeedTimer, 300);
    EXPECT_EQ(record.Margin, -4);
    EXPECT_EQ(record.Psdecelerate, 3.0);
    EXPECT_EQ(record.Pdecelerate, 2.4);     // empty value keeps the field
    EXPECT_EQ(record.BarFullGauge, 140.0);  // not entirely a number
    EXPECT_STREQ(record.Version, "ver2.20");
    EXPECT_STREQ(record.OutputLogSn, "false");
}

TEST(SettingsRecord, DoubleKeysTakeOnlyWholeNumbers) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {{"2.6", 2.6}, {" 1.5e1", 15.0}, {"-1", -1.0}, {"2.6x", 2.6}, {"x", 2.6}, {"", 2.6}};
    // Each case gets its own folder and record, so no earlier case's value can carry over.
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("a.ini"), std::string("[DATA]\nPsdecelerate=") + c.text + "\n");
        SettingsRecord record;
        record.load(dir.file("a.ini").c_str());
        EXPECT_EQ(record.Psdecelerate, c.expected) << c.text;
    }
}

// A second load changes only the keys its file has: Margin keeps the 20 from the first file.
TEST(SettingsRecord, SecondFileReadsOverTheFirst) {
    TempDir dir;
    writeFile(dir.file("ATS.INI"), "[DATA]\nSnEnabled=1\nMargin=20\n");
    writeFile(dir.file("Corvane.ini"), "[DATA]\nSnEnabled=0\n");
    SettingsRecord record;
    record.load(dir.file("ATS.INI").c_str());
    record.load(dir.file("Corvane.ini").c_str());
    EXPECT_EQ(record.SnEnabled, 0);
    EXPECT_EQ(record.Margin, 20);
    EXPECT_EQ(record.lastPath, dir.file("Corvane.ini"));
}

// Writing touches only the DATA section: a present key stays on its line with its own spelling,
// and missing keys follow the section's last key, before its blank line.
TEST(SettingsRecord, WriteKeepsOtherLinesAndUpdatesInPlace) {
    TempDir dir;
    writeFile(dir.file("a.ini"), "; cab\n[OTHER]\nx=1\n[DATA]\nmargin=5\nVersion=old\n\n[LAST]\ny=2\n");
    SettingsRecord record;
    record.load(dir.file("a.ini").c_str());
    record.transfer(dir.file("a.ini").c_str(), SettingsRecord::Direction::writing);
    const std::string text = readFile(dir.file("a.ini"));
    // rfind from position 0 checks that the text starts with this prefix; the new lines take the
    // file's LF endings, not the CRLF of a fresh file.
    EXPECT_EQ(text.rfind("; cab\n[OTHER]\nx=1\n[DATA]\nmargin=5\nVersion=ver2.20\nSnEnabled=0\n", 0), 0u) << text;
    EXPECT_NE(text.find("OutputLogPs=false\n\n[LAST]\ny=2\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane
