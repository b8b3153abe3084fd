// The Linux profile (INI) functions and file services: values read as the Windows profile
// functions read them, and writes that change one line and nothing else.
#include "posix_faults.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_files.h"

namespace {

using namespace corvane::platform;
using namespace std::string_literals;
namespace fs = std::filesystem;

// Keys reach the profile functions padded with blanks to 17 characters.
std::string pad(std::string_view name) {
    std::string key(name);
    key.resize(17, ' ');
    return key;
}

std::string toCrlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string toCr(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = '\r';
    }
    return text;
}

// A file of user 65534 for the write's fstat, and the owner and mode changes it then makes.
int fstatOfAnotherUser(int fd, struct stat* info) {
    const int result = posixDefaults.fstat(fd, info);
    info->st_uid = 65534;
    info->st_gid = 65534;
    return result;
}

std::vector<std::string> ownerChanges;

int noteFchown(int, uid_t owner, gid_t group) {
    ownerChanges.push_back("owner " + std::to_string(owner) + ":" + std::to_string(group));
    return 0;
}

int noteFchmod(int fd, mode_t mode) {
    char octal[16];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
    ownerChanges.push_back("mode "s + octal);
    return posixDefaults.fchmod(fd, mode);
}

// The times a writer found the folder's lock held by another.
std::atomic<int> lockRefusals{0};

int noteLockRefusal(int fd, int operation) {
    const int result = posixDefaults.flock(fd, operation);
    if (result != 0 && errno == EWOULDBLOCK) ++lockRefusals;
    return result;
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/corvane-profile-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        path_ = dir_ + "/test.ini";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void put(std::string_view bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }

    int32_t readInt(std::string_view key, int32_t fallback = -77, const char* section = "DATA") const {
        return getProfileInt(section, pad(key).c_str(), fallback, path_.c_str());
    }
    std::string readText(std::string_view key, const char* fallback = "", const char* section = "DATA") const {
        char buffer[256];
        uint32_t n = getProfileString(section, pad(key).c_str(), fallback, buffer, sizeof buffer, path_.c_str());
        EXPECT_EQ(n, std::string(buffer).size());
        return buffer;
    }
    bool write(std::string_view key, const char* value, const char* section = "DATA") const {
        return writeProfileString(section, pad(key).c_str(), value, path_.c_str());
    }

    std::string dir_;
    std::string path_;
};

TEST_F(Profile, IntegerValues) {
    struct Case {
        const char* raw;
        int32_t expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"  42  ", 42},
        {"\t-5\t", -5},
        {"+7", 7},
        {"012", 12},
        {"12x", 12},
        {"3.9", 3},
        {"1e3", 1},
        {"1 2", 1},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 16},
        {"0x1F", 31},
        {"-0x10", -16},
        {"0xg", 0},
        {"0o17", 15},
        {"0b101", 5},
        // The prefixes are lower case only.
        {"0X1f", 0},
        {"-0X10", 0},
        {"0O17", 0},
        {"0B101", 0},
        {"\"42\"", 42},
        {"'0x1F'", 31},
        {"\" 9 \"", 9},
        {"\"12", 0},
        {"'5\"", 0},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        {"0xFFFFFFFF", -1},
        {"0x123456789", 0x23456789},
        {"-4294967295", 1},
        {"", -77},
        {"   ", -77},
        {"\"\"", -77},
        {"''", -77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        put("[DATA]\r\nDIR=" + std::string(c.raw) + "\r\n");
        EXPECT_EQ(readInt("DIR"), c.expected);
    }

    // The number is read from the value's first 29 characters, after the blanks around it
    // are gone and before the quotes are: a quoted value loses its closing quote only when it
    // is cut there, and its last digit when the text between the quotes has 29 characters.
    const std::string zeros(28, '0');
    struct LongCase {
        std::string raw;
        int32_t expected;
    };
    const LongCase longCases[] = {
        {zeros + "1", 1},
        {"0" + zeros + "1", 0},
        {"  " + zeros + "1  ", 1},
        {zeros + "1x", 1},
        {"0x" + zeros.substr(2) + "1F", 1},
        {"\"" + zeros.substr(1) + "1\"", 1},
        {"\"" + zeros + "1\"", 0},
        {"'" + zeros + "12'", 1},
    };
    for (const LongCase& c : longCases) {
        SCOPED_TRACE(c.raw);
        put("[DATA]\nDIR=" + c.raw + "\n");
        EXPECT_EQ(readInt("DIR"), c.expected);
    }

    // A zero byte ends the value.
    put("[DATA]\nDIR=1\0"
        "23\n"s);
    EXPECT_EQ(readInt("DIR"), 1);
    EXPECT_EQ(readText("DIR"), "1");
}

TEST_F(Profile, TextValues) {
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case cases[] = {
        {"ver2.20", "ver2.20"},
        {"  2.600000 \t", "2.600000"},
        {"\"  padded  \"", "  padded  "},
        {"'single'", "single"},
        {"\"mixed'", "\"mixed'"},
        {"\"", "\""},
        {"\"\"\"", "\""},
        {"a=b", "a=b"},
        {"x ; not a comment", "x ; not a comment"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        put("[DATA]\nVersion=" + std::string(c.raw) + "\n");
        EXPECT_EQ(readText("Version", "default"), c.expected);
    }
}

TEST_F(Profile, MissingFileSectionOrKeyGivesDefault) {
    EXPECT_EQ(readInt("DIR", 5), 5);
    EXPECT_EQ(readText("Version", "ver2.20"), "ver2.20");

    put("DIR=1\n[Other]\nDIR=2\n[DATA]\nMargin=3\n;DIR=4\nDIR is not set here\n[Later]\nDIR=6\n");
    EXPECT_EQ(readInt("DIR", 5), 5);
    EXPECT_EQ(readText("DIR", "none"), "none");
    EXPECT_EQ(readInt("Margin", 5, "Missing"), 5);
    EXPECT_EQ(readInt("Margin", 5), 3);

    // A line that names a key without '=' gives it no value, and the first line of a key
    // counts: the key reads as missing.
    put("[DATA]\n  DIR  \nDIR=3\n");
    EXPECT_EQ(readInt("DIR", 5), 5);
    EXPECT_EQ(readText("DIR", "none"), "none");
    put("[DATA]\nDIR=\nDIR=3\n");
    EXPECT_EQ(readInt("DIR", 5), 5);
    EXPECT_EQ(readText("DIR", "none"), "");

    EXPECT_EQ(getProfileInt("DATA", pad("Margin").c_str(), 5, ""), 5);
    EXPECT_EQ(getProfileInt("DATA", pad("Margin").c_str(), 5, dir_.c_str()), 5);
}

TEST_F(Profile, NamesMatchWithoutCaseOrBlanks) {
    const std::string file =
        "; settings\n"
        "Speedmeter=1\n"
        "[Other]\n"
        "SnEnabled=2\n"
        "  [ data ]  \n"
        "\n"
        "  sNeNaBlEd\t=\t1\n"
        ";Margin=5\n"
        "Margin without an equals sign\n"
        "West=3\n"
        "WEST=4\n"
        "\tdir = 7 \n"
        "[DATA]\n"
        "West=5\n"
        "[Later]\n"
        "Speedmeter=6\n";
    const std::string variants[] = {file, toCrlf(file), toCr(file), "\xEF\xBB\xBF" + file,
                                    "\xEF\xBB\xBF" + toCrlf(file)};
    for (const std::string& v : variants) {
        SCOPED_TRACE(testing::PrintToString(v.substr(0, 8)));
        put(v);
        EXPECT_EQ(readInt("SnEnabled"), 1);
        EXPECT_EQ(readInt("Margin"), -77);
        EXPECT_EQ(readInt("West"), 3);
        EXPECT_EQ(readInt("DIR"), 7);
        EXPECT_EQ(readInt("Speedmeter"), -77);
        EXPECT_EQ(readInt("Speedmeter", -77, "later"), 6);
        EXPECT_EQ(getProfileInt(" data\t", "snenabled", 0, path_.c_str()), 1);
    }
    // The byte-order mark lets the first line be a header.
    put("\xEF\xBB\xBF[DATA]\r\nDIR=3\r\n");
    EXPECT_EQ(readInt("DIR"), 3);
}

TEST_F(Profile, TextIsCutToTheBuffer) {
    const std::string longValue(300, 'v');
    put("[DATA]\nVersion=" + longValue + "\nHuge=" + std::string(200000, 'h') + "\nAfter=1\n");

    char buffer[256];
    EXPECT_EQ(getProfileString("DATA", pad("Version").c_str(), "", buffer, 256, path_.c_str()), 255u);
    EXPECT_EQ(std::string(buffer), longValue.substr(0, 255));
    EXPECT_EQ(getProfileString("DATA", pad("Version").c_str(), "", buffer, 4, path_.c_str()), 3u);
    EXPECT_STREQ(buffer, "vvv");
    EXPECT_EQ(getProfileString("DATA", pad("Version").c_str(), "", buffer, 1, path_.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(getProfileString("DATA", pad("Version").c_str(), "", buffer, 0, path_.c_str()), 0u);
    EXPECT_EQ(buffer[0], 'x');

    EXPECT_EQ(getProfileString("DATA", pad("Missing").c_str(), "abcdef", buffer, 4, path_.c_str()), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(readText("Huge"), std::string(255, 'h'));
    EXPECT_EQ(readInt("After"), 1);

    // A quoted value loses its opening quote, is cut to the buffer, and loses its last
    // character when what followed the opening quote fitted the buffer: normally the closing
    // quote, but a letter when the text between the quotes fills the buffer exactly.
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case quoted[] = {
        {"\"ab\"", "ab"}, {"\"abc\"", "ab"}, {"\"abcd\"", "abc"}, {"'a'", "a"}, {"\"\"", ""}, {"abcdef", "abc"},
    };
    for (const Case& c : quoted) {
        SCOPED_TRACE(c.raw);
        put("[DATA]\nVersion=" + std::string(c.raw) + "\n");
        getProfileString("DATA", pad("Version").c_str(), "", buffer, 4, path_.c_str());
        EXPECT_STREQ(buffer, c.expected);
    }
    put("[DATA]\nVersion=\"" + std::string(255, 'q') + "\"\n");
    EXPECT_EQ(readText("Version"), std::string(254, 'q'));
}

TEST_F(Profile, NewFileHoldsSectionAndKeysWithCrlf) {
    ASSERT_TRUE(write("SnEnabled", "0"));
    ASSERT_TRUE(write("Psdecelerate", "2.600000"));
    ASSERT_TRUE(write("Version", "ver2.20"));
    ASSERT_TRUE(write("SnEnabled", "1"));
    EXPECT_EQ(contents(), "[DATA]\r\nSnEnabled=1\r\nPsdecelerate=2.600000\r\nVersion=ver2.20\r\n");
    EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
    EXPECT_EQ(readInt("SnEnabled"), 1);
    EXPECT_EQ(readText("Psdecelerate"), "2.600000");
}

TEST_F(Profile, WriteChangesOneLineOnly) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const Case cases[] = {
        {"replaced in place, spelling and line ends kept",
         "; top\r\n[Other]\r\nDIR=5\r\n[DATA]\r\n  dir = 1 ; old\r\nWest=0\r\n\r\n[Z]\r\nq\r\n", "DATA", "DIR", "0",
         "; top\r\n[Other]\r\nDIR=5\r\n[DATA]\r\n  dir =0\r\nWest=0\r\n\r\n[Z]\r\nq\r\n"},
        {"first of two key lines", "[DATA]\nA=1\nA=2\n", "DATA", "A", "9", "[DATA]\nA=9\nA=2\n"},
        {"added after the section's last line, before blank lines", "[DATA]\nA=1\n\n\n[X]\nx=1\n", "DATA", "B", "2",
         "[DATA]\nA=1\nB=2\n\n\n[X]\nx=1\n"},
        {"added after a closing comment", "[DATA]\nA=1\n; note\n\n[X]\n", "DATA", "B", "2",
         "[DATA]\nA=1\n; note\nB=2\n\n[X]\n"},
        {"added to a section holding only its header", "[ data ]\r\n\r\n[X]\r\n", "DATA", "B", "2",
         "[ data ]\r\nB=2\r\n\r\n[X]\r\n"},
        {"same key in another section untouched", "[X]\nA=1\n[DATA]\nB=1\n", "DATA", "A", "5",
         "[X]\nA=1\n[DATA]\nB=1\nA=5\n"},
        {"section added at the end", "[Other]\nx=1\n", "DATA", "DIR", "0", "[Other]\nx=1\n[DATA]\nDIR=0\n"},
        {"no final line end, key added", "[DATA]\nA=1", "DATA", "B", "2", "[DATA]\nA=1\nB=2\n"},
        {"no final line end, key replaced", "[DATA]\r\nA=1", "DATA", "A", "22", "[DATA]\r\nA=22"},
        {"no final line end, section added", "[Other]\r\nx=1", "DATA", "DIR", "0",
         "[Other]\r\nx=1\r\n[DATA]\r\nDIR=0\r\n"},
        {"no line end at all", "[DATA]", "DATA", "DIR", "0", "[DATA]\r\nDIR=0\r\n"},
        {"empty file", "", "DATA", "DIR", "0", "[DATA]\r\nDIR=0\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[DATA]\r\nA=1\r\n", "DATA", "A", "2", "\xEF\xBB\xBF[DATA]\r\nA=2\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "DATA", "A", "2", "\xEF\xBB\xBF[DATA]\r\nA=2\r\n"},
        {"new lines take the first line's ends", "[DATA]\nA=1\r\n[X]\r\n", "DATA", "B", "2",
         "[DATA]\nA=1\r\nB=2\n[X]\r\n"},
        {"empty value", "[DATA]\nA=1\n", "DATA", "A", "", "[DATA]\nA=\n"},
        {"a line naming the key without a value gets it", "[DATA]\nA=1\n  PsEnabled  \nPsEnabled=0\nB=2\n", "DATA",
         "PsEnabled", "1", "[DATA]\nA=1\n  PsEnabled=1\nPsEnabled=0\nB=2\n"},
        {"lone CR line ends", "[DATA]\rA=1\r[X]\r", "DATA", "B", "2", "[DATA]\rA=1\rB=2\r[X]\r"},
        {"lone CR line ends, no final line end", "[DATA]\rA=1", "DATA", "B", "2", "[DATA]\rA=1\rB=2\r"},
        {"lone CR at the end", "[X]\rx=1\r", "DATA", "A", "2", "[X]\rx=1\r[DATA]\rA=2\r"},
        {"lines before any section and stray bytes kept", "A=1\n\x01\x02\0junk\n[DATA]\n"s, "DATA", "A", "3",
         "A=1\n\x01\x02\0junk\n[DATA]\nA=3\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        ASSERT_TRUE(write(c.key, c.value, c.section));
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(readText(c.key, "missing", c.section), c.value);
        EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
    }
}

// Text as UTF-16 with its byte-order mark.
std::string utf16(std::u16string_view text, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

TEST_F(Profile, Utf16FilesAreReadAndWrittenAsUtf16) {
    // Characters outside ASCII, a pair of surrogates and a lone one survive the rewrite.
    const std::u16string before =
        u"; caf\u00e9 \u20ac \U0001F600 \xD800 end\r\n[DATA]\r\nMargin=20\r\nDIR=1\r\n[Other]\r\nx=1\r\n";
    const std::u16string after =
        u"; caf\u00e9 \u20ac \U0001F600 \xD800 "
        u"end\r\n[DATA]\r\nMargin=30\r\nDIR=1\r\nSnEnabled=1\r\n[Other]\r\nx=1\r\n";
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        put(utf16(before, littleEndian));
        EXPECT_EQ(readInt("Margin"), 20);
        EXPECT_EQ(readText("DIR"), "1");
        ASSERT_TRUE(write("Margin", "30"));
        ASSERT_TRUE(write("SnEnabled", "1"));
        EXPECT_EQ(contents(), utf16(after, littleEndian));
        EXPECT_EQ(readInt("SnEnabled"), 1);

        // An odd last byte is not part of the text and stays where it is.
        put(utf16(before, littleEndian) + "\x01");
        ASSERT_TRUE(write("Margin", "30"));
        ASSERT_TRUE(write("SnEnabled", "1"));
        EXPECT_EQ(contents(), utf16(after, littleEndian) + "\x01");
    }
    // The mark alone: the section and key follow it in UTF-16.
    put(utf16(u"", true));
    ASSERT_TRUE(write("DIR", "0"));
    EXPECT_EQ(contents(), utf16(u"[DATA]\r\nDIR=0\r\n", true));
}

TEST_F(Profile, FailedWriteLeavesOldFileWhole) {
    const std::string missingFolder = dir_ + "/missing/test.ini";
    EXPECT_FALSE(writeProfileString("DATA", pad("DIR").c_str(), "1", missingFolder.c_str()));
    EXPECT_FALSE(fs::exists(dir_ + "/missing"));

    put("[DATA]\nDIR=0\n");
    const std::string underFile = path_ + "/test.ini";
    EXPECT_FALSE(writeProfileString("DATA", pad("DIR").c_str(), "1", underFile.c_str()));
    EXPECT_FALSE(writeProfileString("DATA", pad("DIR").c_str(), "1", dir_.c_str()));
    EXPECT_FALSE(writeProfileString("DATA", pad("DIR").c_str(), "1", ""));
    // Texts that would break the line structure or read back as something else.
    EXPECT_FALSE(write("DIR", "1\r\nWest=2"));
    EXPECT_FALSE(write("DIR", "1\nWest=2"));
    EXPECT_FALSE(write("A=B", "1"));
    EXPECT_FALSE(write(";DIR", "1"));
    EXPECT_FALSE(write("", "1"));
    EXPECT_FALSE(write("DIR", "1", "DA]TA"));
    EXPECT_EQ(contents(), "[DATA]\nDIR=0\n");
    EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});

    // A write that fails halfway (here: the file size limit is reached while the temporary
    // file is written) leaves the old file as it was and no temporary file behind.
    const std::string big = "[DATA]\nDIR=0\n" + std::string(64 * 1024, ';') + "\n";
    put(big);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = write("DIR", "1");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), big);
    EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
}

TEST_F(Profile, WritesThroughLinksToTheirTarget) {
    // Where the link points from the test's folder, and where the file it names lies.
    struct Case {
        const char* what;
        const char* linkTo;
        const char* file;
        bool fileExists;
    };
    const Case cases[] = {
        {"absolute link", "/real/test.ini", "real/test.ini", true},
        {"relative link", "real/test.ini", "real/test.ini", true},
        {"link to a link", "chain.ini", "real/test.ini", true},
        {"dangling link: the target is created", "real/new.ini", "real/new.ini", false},
        {"dangling relative link", "real/../real/new.ini", "real/new.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/real");
        const std::string file = dir_ + "/" + c.file;
        if (c.fileExists) std::ofstream(file, std::ios::binary) << "[DATA]\nDIR=0\n";
        // The chain: test.ini -> chain.ini -> real/test.ini.
        ASSERT_EQ(symlink((dir_ + "/real/test.ini").c_str(), (dir_ + "/chain.ini").c_str()), 0);
        const std::string to = c.linkTo[0] == '/' ? dir_ + c.linkTo : c.linkTo;
        ASSERT_EQ(symlink(to.c_str(), path_.c_str()), 0);

        ASSERT_TRUE(write("DIR", "1"));
        EXPECT_TRUE(fs::is_symlink(path_));
        EXPECT_EQ(fs::read_symlink(path_).string(), to);
        EXPECT_EQ(corvane::testing_files::readFile(file), c.fileExists ? "[DATA]\nDIR=1\n" : "[DATA]\r\nDIR=1\r\n");
        EXPECT_EQ(readInt("DIR"), 1);
    }
    // A loop of links is not a file: nothing is written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(symlink(path_.c_str(), path_.c_str()), 0);
    EXPECT_FALSE(write("DIR", "1"));
    EXPECT_TRUE(fs::is_symlink(path_));
}

TEST_F(Profile, NewFileKeepsOwnerAndMode) {
    put("[DATA]\nDIR=0\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    ASSERT_TRUE(write("DIR", "1"));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A file that belongs to another user stays theirs: the new file is given the old one's
    // owner before its mode, as a change of owner clears the set-id bits. Only the superuser
    // may give a file away, so the file's owner and the change are stand-ins here.
    ASSERT_EQ(chmod(path_.c_str(), 06604), 0);
    ownerChanges.clear();
    {
        corvane::testing_faults::SwappedCalls swapped;
        posixCalls.fstat = fstatOfAnotherUser;
        posixCalls.fchown = noteFchown;
        posixCalls.fchmod = noteFchmod;
        ASSERT_TRUE(write("DIR", "2"));
    }
    EXPECT_EQ(ownerChanges, (std::vector<std::string>{"owner 65534:65534", "mode 6604"}));
    EXPECT_EQ(contents(), "[DATA]\nDIR=2\n");
}

TEST_F(Profile, ReadOnlyFileIsLeftAsItIs) {
    // A file without any write permission bit is read-only, to the superuser too.
    struct Case {
        mode_t mode;
        bool written;
    };
    const Case cases[] = {{0444, false}, {0400, false}, {0000, false}, {0555, false}, {0644, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        put("[DATA]\nDIR=0\n");
        ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
        EXPECT_EQ(write("DIR", "1"), c.written);
        EXPECT_EQ(contents(), c.written ? "[DATA]\nDIR=1\n" : "[DATA]\nDIR=0\n");
        const ProfileEntry both[] = {{"DIR", "2"}, {"West", "1"}};
        EXPECT_EQ(writeProfileStrings("DATA", both, 2, path_.c_str()), c.written);
        struct stat st {};
        ASSERT_EQ(stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
        ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    }
    // A user whom the access check refuses, though the folder is writable: ProfileFaults.
}

TEST_F(Profile, OnlyRegularFilesAreReadOrWritten) {
    // Each stands at the path: read as a missing file (without waiting for a writer to a named
    // pipe), never written.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
        {"link to a named pipe",
         [this](const std::string& p) {
             ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0666), 0);
             ASSERT_EQ(symlink((dir_ + "/pipe").c_str(), p.c_str()), 0);
         }},
        {"link to a device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(path_);
        EXPECT_EQ(readInt("DIR", 5), 5);
        EXPECT_EQ(readText("Version", "none"), "none");
        EXPECT_FALSE(write("DIR", "1"));
        EXPECT_FALSE(fs::is_regular_file(path_));
    }
}

TEST_F(Profile, WriterLeavesNoTemporaryFileOfAKilledWriteBehind) {
    put("[DATA]\nDIR=0\n");
    // Left by writes that were killed before their rename, here or through another file.
    for (const char* stale : {".ini-4242-0.tmp", ".ini-17-99.tmp"})
        corvane::testing_files::writeFile(dir_ + "/" + stale, "x");
    // Names that are not the writer's own stay.
    const std::set<std::string> others = {".ini-4242.tmp", ".ini-a-0.tmp", "ini-1-0.tmp", ".ini-1-0.tmp.keep"};
    for (const std::string& name : others) corvane::testing_files::writeFile(dir_ + "/" + name, "x");
    ASSERT_TRUE(write("DIR", "1"));
    std::set<std::string> expected = others;
    expected.insert("test.ini");
    EXPECT_EQ(entries(), expected);
}

// Key K of writer W.
std::string writerKey(int w, int k) {
    char name[16];
    std::snprintf(name, sizeof name, "W%dK%d", w, k);
    return name;
}

TEST_F(Profile, ConcurrentWritersLoseNoKey) {
    // Each writer adds twenty keys of its own in one write, as a Dispose does, and all at once.
    constexpr int writers = 4;
    for (int round = 0; round < 5; ++round) {
        put("[DATA]\nDIR=0\n" + std::string(200000, ';') + "\n");
        pid_t children[writers];
        for (int w = 0; w < writers; ++w) {
            children[w] = fork();
            ASSERT_GE(children[w], 0);
            if (children[w] != 0) continue;
            std::string keys[20];
            ProfileEntry batch[20];
            for (int k = 0; k < 20; ++k) {
                keys[k] = writerKey(w, k);
                batch[k] = {keys[k].c_str(), "1"};
            }
            _exit(writeProfileStrings("DATA", batch, 20, path_.c_str()) ? 0 : 1);
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int w = 0; w < writers; ++w) {
            for (int k = 0; k < 20; ++k) {
                const std::string key = writerKey(w, k);
                EXPECT_EQ(getProfileInt("DATA", key.c_str(), 0, path_.c_str()), 1) << "round " << round << ": " << key;
            }
        }
        EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
    }
}

TEST_F(Profile, WriteWaitsForTheFolderLock) {
    put("[DATA]\nDIR=0\n");
    const int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    corvane::testing_faults::SwappedCalls swapped;
    lockRefusals = 0;
    posixCalls.flock = noteLockRefusal;
    std::atomic<bool> done{false};
    std::thread writer([this, &done] {
        EXPECT_TRUE(write("DIR", "1"));
        done = true;
    });
    while (lockRefusals.load() == 0 && !done.load()) std::this_thread::yield();  // the writer found the lock held
    EXPECT_FALSE(done.load());
    EXPECT_EQ(contents(), "[DATA]\nDIR=0\n");  // not while another writer holds the lock
    close(folder);
    writer.join();
    EXPECT_EQ(contents(), "[DATA]\nDIR=1\n");
}

// The twenty keys of a Dispose, as the settings pass them.
const std::pair<const char*, const char*> disposeKeys[] = {
    {"SnEnabled", "0"},
    {"PEnabled", "1"},
    {"PsEnabled", "1"},
    {"EBEnabled", "0"},
    {"LogEnabled", "0"},
    {"PsMaxspeed", "120"},
    {"Speedmeter", "65"},
    {"Psdecelerate", "2.600000"},
    {"Pdecelerate", "2.400000"},
    {"BarFullGauge", "140.000000"},
    {"BarFullNumber", "60"},
    {"SnSpeedTimer", "550"},
    {"DIR", "0"},
    {"Margin", "10"},
    {"ATCdisplay", "0"},
    {"West", "0"},
    {"Version", "ver2.20"},
    {"OutputLogSn", "false"},
    {"OutputLogP", "false"},
    {"OutputLogPs", "false"},
};

TEST_F(Profile, KeysWrittenTogetherGiveTheBytesOfSeparateWrites) {
    std::vector<std::string> keys;
    std::vector<ProfileEntry> batch;
    for (const auto& [key, value] : disposeKeys) keys.push_back(pad(key));
    for (size_t i = 0; i < keys.size(); ++i) batch.push_back({keys[i].c_str(), disposeKeys[i].second});

    // Every INI case of the cross-check, and no file at all.
    std::vector<std::string> files = {""};
    for (const auto& e : fs::directory_iterator(CORVANE_SOURCE_DIR "/tests/ini-cases")) {
        if (e.path().extension() == ".ini" || e.path().extension() == ".INI") files.push_back(e.path().string());
    }
    ASSERT_GT(files.size(), 20u);
    const std::string separate = dir_ + "/separate.ini";
    for (const std::string& source : files) {
        SCOPED_TRACE(source);
        fs::remove(path_);
        fs::remove(separate);
        if (!source.empty()) {
            fs::copy_file(source, path_);
            fs::copy_file(source, separate);
        }
        for (const ProfileEntry& entry : batch)
            ASSERT_TRUE(writeProfileString("DATA", entry.key, entry.value, separate.c_str()));
        ASSERT_TRUE(writeProfileStrings("DATA", batch.data(), static_cast<uint32_t>(batch.size()), path_.c_str()));
        EXPECT_EQ(contents(), corvane::testing_files::readFile(separate));
    }

    // A key that cannot be written is left out, the others are written.
    fs::remove(path_);
    const ProfileEntry mixed[] = {{"A", "1"}, {"B=C", "2"}, {"D", "3\n"}, {nullptr, "4"}, {"E", "5"}};
    EXPECT_FALSE(writeProfileStrings("DATA", mixed, 5, path_.c_str()));
    EXPECT_EQ(contents(), "[DATA]\r\nA=1\r\nE=5\r\n");
    // Nothing to write creates no file.
    fs::remove(path_);
    EXPECT_TRUE(writeProfileStrings("DATA", mixed, 0, path_.c_str()));
    EXPECT_FALSE(writeProfileStrings("DATA", mixed + 1, 1, path_.c_str()));
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(Profile, SectionNameEndsAtTheLastBracket) {
    struct Case {
        const char* header;
        const char* section;  // the name the header gives
    };
    const Case cases[] = {
        {"[DATA] ; for [EMU 123]", "DATA] ; for [EMU 123"},
        {"[DATA]]", "DATA]"},
        {"[DATA] ; main settings", "DATA"},
        {"[ DATA ] x", "DATA"},
        {"[DA]TA]", "DA]TA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        put(std::string(c.header) + "\nDIR=1\n");
        const bool isData = std::string_view(c.section) == "DATA";
        EXPECT_EQ(readInt("DIR"), isData ? 1 : -77);
        EXPECT_EQ(getProfileInt(c.section, "DIR", -77, path_.c_str()), 1);
        ASSERT_TRUE(write("DIR", "2"));
        EXPECT_EQ(contents(), std::string(c.header) + (isData ? "\nDIR=2\n" : "\nDIR=1\n[DATA]\nDIR=2\n"));
    }
}

// Bytes of every kind, with many line ends, brackets, equals signs, semicolons and zero bytes,
// but without the letters that could spell the section or keys the test writes.
std::string junk(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const char special[] = {'\n', '\r', '[', ']', '=', ';', ' ', '\t', '\0'};
    std::string bytes(size, ' ');
    for (char& b : bytes) {
        unsigned r = random();
        b = (r & 0x700) == 0 ? special[(r >> 16) % sizeof special] : static_cast<char>(r & 0xFF);
        if (std::string_view("dDmMaA").find(b) != std::string_view::npos) b = 'x';
    }
    return bytes;
}

TEST_F(Profile, JunkSurvivesWrites) {
    const std::string head = junk(1 << 20, 1);
    const std::string tail = junk(1 << 19, 2);
    put(head + "\n[DATA]\nDIR=1\n" + tail);
    EXPECT_EQ(readInt("DIR"), 1);

    ASSERT_TRUE(write("DIR", "5"));
    EXPECT_EQ(contents(), head + "\n[DATA]\nDIR=5\n" + tail);

    // A new key goes somewhere in the section; taking its line out gives the old bytes back.
    ASSERT_TRUE(write("Margin", "10"));
    std::string after = contents();
    size_t at = after.find("Margin=10");
    ASSERT_NE(at, std::string::npos);
    size_t lineEnd = after.compare(at + 9, 2, "\r\n") == 0 ? 2 : 1;
    EXPECT_EQ(after.erase(at, 9 + lineEnd), head + "\n[DATA]\nDIR=5\n" + tail);
    EXPECT_EQ(readInt("DIR"), 5);
    EXPECT_EQ(readInt("Margin"), 10);

    // Without a section of that name the junk is kept whole and the section follows it.
    put(tail);
    ASSERT_TRUE(write("DIR", "7"));
    after = contents();
    EXPECT_EQ(after.substr(0, tail.size()), tail);
    EXPECT_EQ(readInt("DIR"), 7);
    EXPECT_EQ(entries(), std::set<std::string>{"test.ini"});
}

TEST(Platform, ModuleFilePathIsTheFileHoldingTheCode) {
    // In the test program the code is linked into the executable itself.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    char buffer[4096];
    ASSERT_TRUE(moduleFilePath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), exe);
    EXPECT_TRUE(fileExists(buffer));

    std::string small(exe.size() + 1, 'x');
    EXPECT_TRUE(moduleFilePath(small.data(), static_cast<uint32_t>(exe.size() + 1)));
    EXPECT_FALSE(moduleFilePath(small.data(), static_cast<uint32_t>(exe.size())));
    EXPECT_EQ(small[0], '\0');
    EXPECT_FALSE(moduleFilePath(buffer, 0));
}

TEST(Platform, FileExists) {
    char folder[] = "/tmp/corvane-exists-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/a.ini";
    std::ofstream(file) << "x";
    EXPECT_TRUE(fileExists(file.c_str()));
    EXPECT_TRUE(fileExists(folder));
    EXPECT_FALSE(fileExists((std::string(folder) + "/b.ini").c_str()));
    EXPECT_FALSE(fileExists((file + "/c.ini").c_str()));
    EXPECT_FALSE(fileExists(""));
    fs::remove_all(folder);
}

}  // namespace
