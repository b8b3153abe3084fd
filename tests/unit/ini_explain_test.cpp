// corvane-sim --explain-ini: what the module makes of each key of an INI file, and the
// warnings for the lines that do not do what their author meant.
#include "ini_explain.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_files.h"

namespace corvane::sim {
namespace {

using testing_files::TempDir;
using testing_files::writeFile;

// Exact-name linear search. It throws instead of returning, so a missing key fails the test, and
// test 1025 can detect absence with EXPECT_NO_THROW.
const KeyExplanation& keyOf(const IniExplanation& e, const std::string& name) {
    for (const KeyExplanation& key : e.keys) {
        if (key.key == name) return key;
    }
    throw std::runtime_error("no key " + name);
}

// A case's name as a test name: letters and digits, '_' for the rest.
std::string testName(const char* text) {
    std::string name;
    // The unsigned char cast keeps isalnum defined for bytes above 127. "decimal comma, real"
    // becomes "decimal_comma__real", a name GoogleTest accepts as a parameter suffix.
    for (const char* p = text; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Joins warnings one per line, so a case can search for a fragment across all of them and print
// them all on failure.
std::string allWarnings(const KeyExplanation& key) {
    std::string text;
    for (const std::string& w : key.warnings) text += w + "\n";
    return text;
}

// One key's expected explanation. Only warning is matched as a substring; used, why and writes
// must match exactly.
struct KeyCase {
    const char* name;
    const char* lines;  // the file after its [DATA] header
    const char* key;
    const char* used;  // the value the module uses
    const char* why;
    const char* writes;   // what Dispose writes
    const char* warning;  // a part of the key's warnings; "" for none
};

// Each row is the body of a single [DATA] section. Integers stop at the first non-digit, so "2,8"
// reads 2 and "100 km/h" reads 100, while a real with any trailing text falls back to its default.
// 0x10 reads as 16, and 4294967297 = 2^32 + 1 keeps its low bits and reads as 1.
const KeyCase keyCases[] = {
    {"plain integer", "Speedmeter=70\n", "Speedmeter", "70", "read", "70", ""},
    {"plain real", "Psdecelerate=2.8\n", "Psdecelerate", "2.8", "read", "2.800000", ""},
    {"missing key", "SnEnabled=1\n", "Psdecelerate", "2.6", "default (no line)", "2.600000", ""},
    {"decimal comma, real", "Psdecelerate=2,8\n", "Psdecelerate", "2.6", "default (text unusable)", "2.600000",
     "'2,8' has a decimal comma, which is not a number to the module: write 2.8. The module uses the default (2.6), "
     "and Dispose writes 2.600000 over this line"},
    {"decimal comma, integer", "Speedmeter=2,8\n", "Speedmeter", "2", "read", "2",
     "'2,8' has a decimal comma: the module reads 2"},
    {"comment after a real", "Psdecelerate=3.0 ; tuned\n", "Psdecelerate", "2.6", "default (text unusable)", "2.600000",
     "has a comment after the value, which makes the whole value unreadable"},
    {"comment after an integer", "Margin=20 ; tuned\n", "Margin", "20", "read", "20",
     "Dispose writes 20 over the line and the comment is lost"},
    {"word for a switch", "PsEnabled=yes\n", "PsEnabled", "0", "read", "0",
     "'yes' is not a number: the module reads it as 0, which means Ps off"},
    {"PEnabled 3", "PEnabled=3\n", "PEnabled", "3", "read", "3", "lights the P lamps and sounds but never brakes"},
    {"PEnabled -1", "PEnabled=-1\n", "PEnabled", "-1", "read", "-1", "never brakes"},
    {"PEnabled 2", "PEnabled=2\n", "PEnabled", "2", "read", "2", ""},
    {"PsEnabled 2", "PsEnabled=2\n", "PsEnabled", "2", "read", "2", "never brakes"},
    {"West 3", "West=3\n", "West", "3", "read", "3", "acts as 0"},
    {"out of range", "Speedmeter=0\n", "Speedmeter", "65", "replaced by Load", "65",
     "Speedmeter 0 is out of range (0 or less becomes 65): Load uses 65, and Dispose writes 65 back"},
    {"below Speedmeter", "PsMaxspeed=50\n", "PsMaxspeed", "120", "replaced by Load", "120", "below Speedmeter"},
    {"negative real", "Pdecelerate=-1\n", "Pdecelerate", "2.4", "replaced by Load", "2.400000", "out of range"},
    {"zero timer stays", "SnSpeedTimer=0\n", "SnSpeedTimer", "0", "read", "0", ""},
    {"empty value", "Margin=\n", "Margin", "10", "default (no value)", "10", "has no value"},
    {"no equals sign", "DIR\n", "DIR", "0", "default (no value)", "0", "has no '='"},
    {"quotes", "BarFullGauge=\"150\"\n", "BarFullGauge", "150", "read", "150.000000", "quotes"},
    {"key in any case", "snenabled = 1\n", "SnEnabled", "1", "read", "1", ""},
    {"duplicate: the first counts", "Margin=5\nMargin=7\n", "Margin", "5", "read", "5", ""},
    {"trailing text", "PsMaxspeed=100 km/h\n", "PsMaxspeed", "100", "read", "100", "only the number at the start"},
    {"hexadecimal", "Margin=0x10\n", "Margin", "16", "read", "16", "reads as 16"},
    {"beyond 32 bits", "Margin=4294967297\n", "Margin", "1", "read", "1", "beyond the 32-bit range"},
    {"Record read, never written", "Record=1\n", "Record", "1", "read", "(not written)", ""},
    {"text key never read", "Version=ver9\n", "Version", "-", "written only, never read", "ver2.20",
     "never reads Version"},
    {"log flag written back false", "OutputLogSn=true\n", "OutputLogSn", "-", "written only, never read", "false",
     "'false' over 'true'"},
};

class ExplainKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ExplainKey, UsedWhyWritesAndWarning) {
    const KeyCase& c = GetParam();
    TempDir dir;
    // Adds the [DATA] header to each case body, so line numbers in the file start one below it.
    writeFile(dir.file("Corvane.ini"), std::string("[DATA]\n") + c.lines);
    const IniExplanation e = explainIni({{"Corvane.ini", dir.file("Corvane.ini")}});
    const KeyExplanation& key = keyOf(e, c.key);
    EXPECT_EQ(key.used, c.used);
    EXPECT_EQ(key.why, c.why);
    EXPECT_EQ(key.writes, c.writes);
    // An empty warning column requires no warnings at all, not just a missing fragment.
    if (std::string(c.warning).empty()) {
        EXPECT_TRUE(key.warnings.empty()) << allWarnings(key);
    } else {
        EXPECT_NE(allWarnings(key).find(c.warning), std::string::npos) << allWarnings(key);
    }
}

// Names each instance from the row's name, not its index, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Table, ExplainKey, ::testing::ValuesIn(keyCases),
                         [](const auto& param) { return testName(param.param.name); });

// Lines that are not the module's keys where it reads them: one note each, with its line.
struct NoteCase {
    const char* name;
    const char* file;
    // Counted from 1, including header lines; 0 stands for the file as a whole, as in the "no DATA
    // section" row.
    int line;
    const char* note;
};

const NoteCase noteCases[] = {
    {"unknown key", "[DATA]\nPsMaxSpeeed=100\n", 2,
     "'PsMaxSpeeed' is not a key of the module: ignored, and left as it "
     "is (did you mean PsMaxspeed?)"},
    {"duplicate", "[DATA]\nMargin=5\nMargin=7\n", 3,
     "Margin again: ignored; line 2 counts, and is the line Dispose rewrites"},
    // Record=1 appended below the shipped Record=0: Dispose writes neither line, so the note
    // sends the reader to the line that counts.
    {"duplicate read-only key", "[DATA]\nRecord=0\nRecord=1\n", 3,
     "Record again: ignored; line 2 counts, and Dispose never writes Record back: to change it, change line 2"},
    {"duplicate written-only key", "[DATA]\nVersion=ver2.20\nVersion=ver2.20\n", 3,
     "Version again: ignored; the module never reads Version, and Dispose rewrites line 2"},
    {"other section", "[DATA]\n[Cab]\nPEnabled=1\n", 3, "PEnabled in section [Cab]"},
    {"before any section", "PEnabled=1\n[DATA]\n", 1, "PEnabled before any section"},
    {"second DATA", "[DATA]\n[X]\n[DATA]\nMargin=3\n", 3, "a second [DATA] section"},
    {"key in second DATA", "[DATA]\n[X]\n[data]\nMargin=3\n", 4, "Margin in the second [DATA] section"},
    {"hash comment", "[DATA]\n# tuned for line 3\n", 2, "'#' does not start a comment"},
    {"header without bracket", "[DATA]\n[Cab\nMargin=3\n", 2, "lacks its ']'"},
    {"value without a key name", "[DATA]\n=5\n", 2, "a value without a key name"},
    {"byte-order mark before the header", "\xEF\xBB\xBF[DATA]\nMargin=5\nMargin=7\n", 3, "Margin again"},
    {"bracket after the header", "[DATA] ; for [EMU 123]\nMargin=3\n", 1,
     "the section name runs to the line's last ']'"},
    {"no DATA section", "[Cab]\nMargin=3\n", 0, "no [DATA] section"},
};

class ExplainNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ExplainNote, NamesTheLine) {
    const NoteCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("Corvane.ini"), c.file);
    const IniExplanation e = explainIni({{"Corvane.ini", dir.file("Corvane.ini")}});
    std::string all;
    bool found = false;
    for (const LineNote& note : e.notes) {
        // Text and line must both match on the same note; a matching text on another line does not
        // count.
        found = found || (note.line == c.line && note.text.find(c.note) != std::string::npos);
        all += std::to_string(note.line) + ": " + note.text + "\n";
    }
    EXPECT_TRUE(found) << all;
    // Values are untouched by the lines noted: nothing else in these files is a key the module reads.
    EXPECT_EQ(e.warningCount(), static_cast<int>(e.notes.size())) << all;
}

INSTANTIATE_TEST_SUITE_P(Table, ExplainNote, ::testing::ValuesIn(noteCases),
                         [](const auto& param) { return testName(param.param.name); });

// ATS.INI is given first, and Corvane.ini overrides it key by key: Margin is 7 from Corvane.ini.
// Corvane.ini's unreadable "2,9" falls back to ATS.INI's 3.1 rather than the 2.6 default.
// SnEnabled, present only in ATS.INI, is credited to that file.
TEST(ExplainIni, AtsIniFirstTheModuleFileWins) {
    TempDir dir;
    writeFile(dir.file("ATS.INI"), "[DATA]\nMargin=5\nPsdecelerate=3.1\nSnEnabled=1\n");
    writeFile(dir.file("Corvane.ini"), "[DATA]\nMargin=7\nPsdecelerate=2,9\n");
    const IniExplanation e = explainIni({{"ATS.INI", dir.file("ATS.INI")}, {"Corvane.ini", dir.file("Corvane.ini")}});
    EXPECT_EQ(keyOf(e, "Margin").used, "7");
    EXPECT_EQ(keyOf(e, "Margin").file, "Corvane.ini");
    // The unreadable line beside the module leaves ATS.INI's value, and Dispose writes it over the line.
    const KeyExplanation& decel = keyOf(e, "Psdecelerate");
    EXPECT_EQ(decel.used, "3.1");
    EXPECT_EQ(decel.why, "read from ATS.INI");
    EXPECT_EQ(decel.writes, "3.100000");
    EXPECT_NE(allWarnings(decel).find("the value ATS.INI sets (3.1)"), std::string::npos) << allWarnings(decel);
    EXPECT_EQ(keyOf(e, "SnEnabled").why, "read");
    EXPECT_EQ(keyOf(e, "SnEnabled").file, "ATS.INI");
}

// With no file, the path is listed as missing, and all 21 keys come out at their default or as
// written only, with no warnings. BarFullGauge's default writes as 140.000000.
TEST(ExplainIni, MissingFileEveryKeyAtItsDefault) {
    TempDir dir;
    const IniExplanation e = explainIni({{"Corvane.ini", dir.file("Corvane.ini")}});
    ASSERT_EQ(e.missing, std::vector<std::string>{"Corvane.ini"});
    ASSERT_EQ(e.keys.size(), 21u);  // SnEnabled to West, Record, and the four written only
    for (const KeyExplanation& key : e.keys) {
        EXPECT_TRUE(key.origin == Origin::Default || key.origin == Origin::WrittenOnly) << key.key;
        EXPECT_TRUE(key.warnings.empty()) << key.key;
    }
    EXPECT_EQ(keyOf(e, "BarFullGauge").writes, "140.000000");
    EXPECT_EQ(e.warningCount(), 0);
}

// The table of keys follows the module's: every key the module reads is explained.
TEST(ExplainIni, EveryKeyTheModuleReads) {
    TempDir dir;
    const IniExplanation e = explainIni({{"Corvane.ini", dir.file("Corvane.ini")}});
    // Key names are taken from a default SettingsRecord, so the check follows whatever keys the
    // module copies out.
    SettingValue values[readableSettingCount];
    copyReadableSettings(SettingsRecord{}, values);
    for (const SettingValue& value : values) {
        std::string key = value.key;
        // The copied names are space-padded, so trailing spaces are trimmed before lookup.
        key.erase(key.find_last_not_of(' ') + 1);
        EXPECT_NO_THROW(keyOf(e, key)) << key;
    }
}

// The shipped sample changes nothing and draws no warning.
TEST(ExplainIni, ShippedSampleIsClean) {
    const IniExplanation e = explainIni({{"Corvane.ini", CORVANE_SOURCE_DIR "/package/Corvane.ini"}});
    EXPECT_EQ(e.warningCount(), 0) << formatExplanation(e);
    for (const KeyExplanation& key : e.keys) EXPECT_NE(key.line, 0) << key.key;
}

}  // namespace
}  // namespace corvane::sim
