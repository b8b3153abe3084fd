// The flight recorder: the text of the records and of the header, the writer thread with a
// held-back writer, an unwritable folder, a failing file system, the size limit and the
// folder's rotation. The recorder runs here with the module's code linked in; a recording of a
// whole drive through the exported entry points, replayed by corvane-sim, is tested in
// tests/record.
#include "posix_faults.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "core/cab_elements.h"
#include "record/format.h"
#include "record/host_arrays.h"
#include "record/recorder.h"
#include "record/writer.h"
#include "script.h"
#include "script_source.h"
#include "settings/settings_record.h"
#include "test_files.h"

namespace corvane::record {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

std::string lines(std::initializer_list<Record> records) {
    CommandState commands{};
    std::string all;
    for (const Record& r : records) {
        char buffer[512];
        Text text(buffer, sizeof buffer);
        formatRecord(r, commands, text);
        all += text.data();
    }
    return all;
}

Record frame(int32_t t, float v, int32_t brake = 0, int32_t power = 0, int32_t reverser = 0, int32_t aux = 0) {
    return {Kind::frame, {t, floatBits(v), brake, power, reverser, aux}};
}

TEST(RecordText, CallsAsScriptLinesAndExpectLinesWhenACommandChanges) {
    EXPECT_EQ(lines({{Kind::load, {}},
                     {Kind::vehicle, {8, 2}},
                     {Kind::initialize, {0}},
                     frame(0, 0.0f),
                     {Kind::brake, {3}},
                     {Kind::panel, {53, 1}},
                     {Kind::sound, {24, 10}},
                     frame(16, 0.1f, 3),
                     frame(32, 36.0f, 3),
                     {Kind::beacon, {70, 0, floatBits(12.5f), 80}},
                     frame(48, -7.5f, 9, 0, 1, 2),
                     {Kind::keyDown, {3}},
                     {Kind::keyUp, {3}},
                     {Kind::horn, {1}},
                     {Kind::doorOpen, {}},
                     {Kind::doorClose, {}},
                     {Kind::signal, {4}},
                     {Kind::power, {2}},
                     {Kind::reverser, {-1}},
                     {Kind::version, {}},
                     {Kind::dispose, {}}}),
              "load\nvehicle 8 2\ninitialize 0\n"
              "frame 0 0\nexpect brake == 0\nexpect power == 0\nexpect reverser == 0\nexpect aux == 0\n"
              "brake 3\npanel 53 1\nsound 24 10\n"
              "frame 16 0.1\nexpect brake == 3\n"
              "frame 32 36\n"
              "beacon 70 0 12.5 80\n"
              "frame 48 -7.5\nexpect brake == 9\nexpect reverser == 1\nexpect aux == 2\n"
              "keydown 3\nkeyup 3\nhorn 1\ndooropen\ndoorclose\nsignal 4\npower 2\nreverser -1\nversion\ndispose\n");
}

// Every speed comes back from its text as the same float, as corvane-sim converts it.
TEST(RecordText, SpeedsReadBackToTheSameFloat) {
    const float speeds[] = {1.0f / 3.0f,
                            -0.0f,
                            123.456789f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::infinity(),
                            std::nextafter(60.0f, 100.0f)};
    for (float v : speeds) {
        const std::string text = lines({frame(0, v)});
        const std::string number = text.substr(8, text.find('\n') - 8);
        const float back = static_cast<float>(std::strtod(number.c_str(), nullptr));
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << number;
    }
}

TEST(RecordText, LostRecordsAreSaidAndTheNextFrameStatesEveryCommand) {
    EXPECT_EQ(lines({frame(0, 0.0f, 2), {Kind::lost, {17}}, frame(100, 0.0f, 2)}),
              "frame 0 0\nexpect brake == 2\nexpect power == 0\nexpect reverser == 0\nexpect aux == 0\n"
              "# 17 calls lost here: the recorder's buffer was full, so a replay differs from here on\n"
              "frame 100 0\nexpect brake == 2\nexpect power == 0\nexpect reverser == 0\nexpect aux == 0\n");
    EXPECT_NE(lines({frame(0, std::nanf(""))}).find("# the host passed a speed that is not a number"),
              std::string::npos);
}

// The header of the settings read from TEXT.
struct HeaderOf {
    explicit HeaderOf(const std::string& text) {
        writeFile(dir.file("Corvane.ini"), text);
        SettingsRecord record;
        record.load(dir.file("Corvane.ini").c_str());
        Header header{};
        copyReadableSettings(record, header.before);
        record.replaceUnusable();
        copyReadableSettings(record, header.after);
        std::memcpy(header.unusable, record.unusable, sizeof header.unusable);
        char buffer[8192];
        Text out(buffer, sizeof buffer);
        formatHeader(header, out);
        value = out.data();
        std::memcpy(before, header.before, sizeof before);
    }
    TempDir dir;
    std::string value;
    SettingValue before[readableSettingCount];
};

TEST(RecordHeader, WarnsOfEveryUnusableTextAndReplacedValue) {
    const HeaderOf h(
        "[DATA]\nPsdecelerate=2,6\nPdecelerate=3.1 ; wet rail\nPsMaxspeed=100,5\nSpeedmeter=0\nMargin=-1\n"
        "Record=1\n");
    const char* expected[] = {
        "# warning: PsMaxspeed: the text \"100,5\" in Corvane.ini is not usable as it stands (a decimal comma); the "
        "module read it as 100.\n",
        "# warning: Speedmeter 0 is out of range; the module used 65 instead.\n",
        "# warning: Psdecelerate: the text \"2,6\" in Corvane.ini is not usable as it stands (a decimal comma); the "
        "module kept 2.6.\n",
        "# warning: Pdecelerate: the text \"3.1 ; wet rail\" in Corvane.ini is not usable as it stands (a comment "
        "after the value); the module kept 2.4.\n",
        "# warning: Margin -1 is out of range; the module used 10 instead.\n",
        "\nini Speedmeter 0\n",
        "\nini Margin -1\n",
    };
    for (const char* line : expected) EXPECT_NE(h.value.find(line), std::string::npos) << line << "\nin\n" << h.value;
    EXPECT_EQ(h.value.find("ini Record"), std::string::npos);
    EXPECT_EQ(h.value.find("PsEnabled"), h.value.find("ini PsEnabled 1") + 4);  // no warning for usable keys
}

// The Setup lines, written to an INI file the way corvane-sim writes them, give the module the
// settings it read, to the last bit.
TEST(RecordHeader, SetupLinesReadBackToTheSameSettings) {
    const HeaderOf h("[DATA]\nPsdecelerate=0.30000000000000004\nPdecelerate=1e-300\nBarFullGauge=inf\nWest=2\n");
    std::string ini = "[DATA]\n";
    size_t at = 0;
    while ((at = h.value.find("\nini ", at)) != std::string::npos) {
        const size_t key = at + 5;
        const size_t blank = h.value.find(' ', key);
        const size_t end = h.value.find('\n', blank);
        ini += h.value.substr(key, blank - key) + "=" + h.value.substr(blank + 1, end - blank - 1) + "\n";
        at = end;
    }
    TempDir dir;
    writeFile(dir.file("replay.ini"), ini);
    SettingsRecord replay;
    replay.load(dir.file("replay.ini").c_str());
    SettingValue back[readableSettingCount];
    copyReadableSettings(replay, back);
    for (int i = 0; i < readableSettingCount - 1; ++i) {  // all but Record
        EXPECT_EQ(back[i].integer, h.before[i].integer) << h.before[i].key;
        EXPECT_EQ(std::memcmp(&back[i].number, &h.before[i].number, sizeof(double)), 0) << h.before[i].key;
    }
}

// The passes over the host's arrays, at both widths: a change to any element a recording
// follows is seen, a change beyond them is not, and the copy keeps every element.
TEST(HostArrays, EveryFollowedElementAtEitherWidth) {
    for (const bool wide : {false, true}) {
        if (wide && !wideVectorsAvailable()) continue;
        SCOPED_TRACE(wide ? "32-byte vectors" : "16-byte vectors");
        std::array<int32_t, hostArraySize> panel{};
        std::array<int32_t, hostArraySize> sound{};
        for (int i = 0; i < hostArraySize; ++i) {
            panel[i] = i * 7 - 300;
            sound[i] = i * 3 + 1;
        }
        keepHostArrays(panel.data(), sound.data(), wide);
        EXPECT_EQ(std::memcmp(recorder.panelLeft, panel.data(), sizeof recorder.panelLeft), 0);
        EXPECT_EQ(std::memcmp(recorder.soundLeft, sound.data(), sizeof recorder.soundLeft), 0);
        EXPECT_FALSE(hostArraysDiffer(panel.data(), sound.data(), wide));
        for (auto* host : {&panel, &sound}) {
            const int followed = host == &panel ? recordedPanelCount : recordedSoundCount;
            for (int i = 0; i <= followed; ++i) {
                (*host)[i] ^= 1 << (i % 31);
                EXPECT_EQ(hostArraysDiffer(panel.data(), sound.data(), wide), i < followed) << i;
                (*host)[i] ^= 1 << (i % 31);
            }
        }
    }
    recorder = {};
}

class Recording : public ::testing::Test {
protected:
    void TearDown() override { abandon(); }

    bool startIn(const std::string& folder, uint64_t maxBytes = defaultMaxFileBytes, bool hold = false) {
        SettingsRecord defaults;
        SettingValue values[readableSettingCount];
        copyReadableSettings(defaults, values);
        return start(StartOptions{folder.c_str(), maxBytes, defaultKeptRecordings, hold}, values, values,
                     defaults.unusable);
    }
    // A recording of the settings Load reads from the INI file TEXT.
    bool startWithIni(const std::string& text) {
        writeFile(dir.file("Corvane.ini"), text);
        SettingsRecord record;
        record.load(dir.file("Corvane.ini").c_str());
        SettingValue before[readableSettingCount];
        SettingValue after[readableSettingCount];
        copyReadableSettings(record, before);
        record.replaceUnusable();
        copyReadableSettings(record, after);
        return start(StartOptions{folder().c_str(), defaultMaxFileBytes, defaultKeptRecordings, false}, before, after,
                     record.unusable);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            beforeFrame(panel.data(), sound.data());
            afterFrame(VehicleStateRecord{{0, 0}, 30.0f, i * 16, {}}, HandleCommand{i % 3, 0, 0, 0}, panel.data(),
                       sound.data());
        }
    }
    // The recordings in the folder; none while the writer thread has not made the folder yet.
    std::vector<std::string> recordings() const {
        std::vector<std::string> names;
        std::error_code notYet;
        for (const auto& e : std::filesystem::directory_iterator(folder(), notYet))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder() const { return dir.file("Corvane-records"); }
    // Waits for the writer thread, however busy the machine: until DONE holds, giving the
    // thread a moment each time STEP has run; false only if a minute passes first.
    template <typename Done, typename Step>
    static bool waitUntil(Done done, Step step) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string onlyRecording() const {
        const std::vector<std::string> names = recordings();
        return names.size() == 1 ? readFile(folder() + "/" + names[0]) : "";
    }

    TempDir dir;
    std::array<int32_t, hostArraySize> panel{};
    std::array<int32_t, hostArraySize> sound{};
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Far more frames than the ring holds while the writer takes nothing: every call returns, the
// overflow is dropped, and the file says how many calls were lost, where.
TEST_F(Recording, AHeldBackWriterLosesTheOverflowAndSaysSo) {
    ASSERT_TRUE(startIn(folder(), defaultMaxFileBytes, true));
    add(Kind::load);
    frames(10000);
    holdWriter(false);
    stop();
    const std::string text = onlyRecording();
    const size_t lostAt = text.find("# 1809 calls lost here");
    ASSERT_NE(lostAt, std::string::npos) << text.substr(text.size() - 300);
    EXPECT_EQ(count(text, "\nframe "), 8191u);
    EXPECT_EQ(text.find("frame", lostAt), std::string::npos);
    EXPECT_TRUE(text.ends_with("dispose\n# The drive ends here.\n"));
}

// The same overflow, and the host unloads the module without Dispose, by either way of
// unloading: the count of calls dropped since the ring last had room is written all the same,
// before the last line.
TEST_F(Recording, AnUnloadAfterAnOverflowSaysHowManyCallsWereLost) {
    for (void (*unload)() : {abandon, abandonAtUnload}) {
        std::filesystem::remove_all(folder());
        ASSERT_TRUE(startIn(folder(), defaultMaxFileBytes, true));
        add(Kind::load);
        frames(10000);
        unload();
        const std::string text = onlyRecording();
        EXPECT_EQ(count(text, "\nframe "), 8191u);
        EXPECT_TRUE(
            text.ends_with("expect brake == 0\n"
                           "# 1809 calls lost here: the recorder's buffer was full, so a replay differs from "
                           "here on\n"
                           "# The drive ends here.\n"))
            << text.substr(text.size() - 300);
    }
}

// Host elements that another component changed are recorded before the frame that sees them,
// once; what the module left in the arrays is not.
TEST_F(Recording, HostElementsOnlyWhenSomethingElseChangedThem) {
    ASSERT_TRUE(startIn(folder()));
    frames(1);
    sound[SoundElement::statusWord] = 10;
    panel[PanelElement::statusLimitTenths] = 655;
    frames(2);
    panel[PanelElement::limitBar] = 44;  // as if the module had left it: the next frame's own output
    afterFrame(VehicleStateRecord{{0, 0}, 0.0f, 100, {}}, HandleCommand{}, panel.data(), sound.data());
    frames(1);
    stop();
    const std::string text = onlyRecording();
    EXPECT_EQ(count(text, "sound 24 10\n"), 1u);
    EXPECT_EQ(count(text, "panel 60 655\n"), 1u);
    EXPECT_EQ(count(text, "panel 19"), 0u);
    EXPECT_LT(text.find("panel 60 655\n"), text.find("frame 16 30\n"));
}

TEST_F(Recording, TheWriterFlushesWhileTheDriveGoesOn) {
    ASSERT_TRUE(startIn(folder()));
    add(Kind::load);
    frames(1);
    std::string text;
    EXPECT_TRUE(
        waitUntil([&] { return text.find("frame 0 30\n") != std::string::npos; }, [&] { text = onlyRecording(); }));
    EXPECT_NE(text.find("load\nframe 0 30\n"), std::string::npos);
}

// The ring's pages are all mapped at Load: a frame that appends to it never waits for the
// system to map one (the frames here fill the ring once while the writer takes nothing).
TEST_F(Recording, NoFrameTakesAPageFault) {
    ASSERT_TRUE(startIn(folder(), defaultMaxFileBytes, true));
    frames(1);  // the code and the recorder's own state, once
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    frames(8000);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(after.ru_minflt - before.ru_minflt, 0);
    EXPECT_EQ(after.ru_majflt - before.ru_majflt, 0);
    holdWriter(false);
    stop();
}

// A module unloaded without Dispose, as the Windows loader does it (which may wait on no
// thread): the writer parks between two writes and is ended there, and what the ring held is
// written whole by the unloading thread.
TEST_F(Recording, AnUnloadWithoutDisposeKeepsEveryRecordWhole) {
    ASSERT_TRUE(startIn(folder()));
    add(Kind::load);
    frames(5000);
    abandonAtUnload();
    EXPECT_FALSE(recorder.on);
    const std::string text = onlyRecording();
    EXPECT_EQ(count(text, "\nframe "), 5000u);
    EXPECT_TRUE(
        text.ends_with("frame 79984 30\nexpect brake == 1\n"
                       "# The drive ends here.\n"))
        << text.substr(text.size() - 100);
}

// What corvane-sim makes of a recording as the recorder wrote it: whole with its last line,
// whatever the INI texts its warnings quote (words of the recorder's own lines among them), and
// cut without it.
TEST_F(Recording, CorvaneSimReadsTheRecordersOwnLinesOnly) {
    ASSERT_TRUE(startWithIni(
        "[DATA]\nPsdecelerate=2,5 so the replay differs\nPdecelerate=1 # 7 calls lost here: the recorder's buffer "
        "was full, so a replay differs from here on\nMargin=3 ; The recording stops here: cut.\n"));
    add(Kind::load);
    frames(3);
    stop();
    const std::string whole = onlyRecording();
    ASSERT_NE(whole.find("# warning: Psdecelerate: the text \"2,5 so the replay differs\""), std::string::npos)
        << whole;
    const auto gapsOf = [](const std::string& text) {
        sim::ScriptSource source(text);
        sim::ScriptReader reader(source);
        for (sim::Command command; reader.next(command);) {
        }
        return reader.read().gaps;
    };
    const sim::RecordingGaps read = gapsOf(whole);
    EXPECT_EQ(read.line, 0) << read.describe();
    EXPECT_TRUE(read.recording);
    // Cut at a line end: the drive's end is missing, from the last line on.
    const std::string cut = whole.substr(0, whole.rfind("frame 32 30\n"));
    const sim::RecordingGaps cutRead = gapsOf(cut);
    EXPECT_EQ(cutRead.describe(), "it ends without the drive's end (the simulator stopped, or the file was cut)");
    EXPECT_EQ(cutRead.line, static_cast<int>(count(cut, "\n")));
    // A script written by hand is no recording: it needs no such last line.
    EXPECT_EQ(gapsOf(cut.substr(cut.find('\n') + 1)).line, 0);
}

// A folder that cannot be made: the calls go on, nothing is recorded, nothing is left behind.
TEST_F(Recording, AnUnwritableFolderStopsTheRecordingAndNothingElse) {
    writeFile(dir.file("blocked"), "a file where the folder would be");
    ASSERT_TRUE(startIn(dir.file("blocked/Corvane-records")));
    add(Kind::load);
    frames(20000);
    stop();
    EXPECT_FALSE(recorder.on);
    EXPECT_EQ(readFile(dir.file("blocked")), "a file where the folder would be");
}

// The last line states the limit: in MiB when it is a whole number of them (the 256 MiB of a
// real recording), in bytes otherwise.
TEST_F(Recording, AFileStopsAtItsSizeLimitWithALastLine) {
    const struct {
        uint64_t limit;
        const char* words;
    } cases[] = {{4096, "4096 bytes"}, {uint64_t{1} << 20, "1 MiB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::filesystem::remove_all(folder());
        ASSERT_TRUE(startIn(folder(), c.limit));
        EXPECT_TRUE(waitUntil([] { return recorder.job->stopped.load(); }, [&] { frames(100); }));
        stop();
        const std::string text = onlyRecording();
        EXPECT_LE(text.size(), c.limit);
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
                  std::string("# The recording stops here: the file reached its size limit of ") + c.words + ".\n");
    }
}

// The folder keeps the newest recordings by the time in their names (a suffix is newer than
// the plain name of the same second), and leaves every other file alone.
TEST_F(Recording, TheFolderKeepsTheNewestTwentyRecordings) {
    std::filesystem::create_directory(folder());
    std::vector<std::string> old;
    for (int i = 0; i < 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Corvane-2020%02d01-120000.scn", i + 1);
        old.push_back(name);
        std::snprintf(name, sizeof name, "Corvane-2020%02d01-120000-2.scn", i + 1);
        old.push_back(name);
    }
    for (const std::string& name : old) writeFile(folder() + "/" + name, "load\n");
    // A name from a clock that was ahead: newer than the recording made now, which stays anyway.
    writeFile(folder() + "/Corvane-29991231-235959.scn", "load\n");
    for (const char* other : {"notes.txt", "Corvane-2019.scn", "Corvane-20190101-000000.scn.bak"}) {
        writeFile(folder() + "/" + other, "kept");
    }
    ASSERT_TRUE(startIn(folder()));
    stop();
    const std::vector<std::string> names = recordings();
    EXPECT_EQ(names.size(), 23u);
    for (size_t i = 0; i < old.size(); ++i) {
        const bool kept = std::find(names.begin(), names.end(), old[i]) != names.end();
        EXPECT_EQ(kept, i >= 6) << old[i];
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Corvane-29991231-235959.scn"), names.end());
    const char* others[] = {"notes.txt", "Corvane-2019.scn", "Corvane-20190101-000000.scn.bak",
                            "Corvane-29991231-235959.scn"};
    const auto known = [&](const std::string& n) {
        return std::find(old.begin(), old.end(), n) != old.end() ||
               std::find(std::begin(others), std::end(others), n) != std::end(others);
    };
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return !known(n); }), 1)
        << "the recording made now";
    for (const char* other : {"notes.txt", "Corvane-2019.scn", "Corvane-20190101-000000.scn.bak"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), other), names.end()) << other;
    }
}

// Names from a clock that was ahead outnumber the places: the recording just made and the one
// made before it stay all the same, drive after drive. A recording that cannot be removed is
// passed over and the rest are rotated; a folder named like a recording is no recording; and
// each drive lists the folder once.
TEST_F(Recording, RotationKeepsThisDriveAndTheOneBeforeWhateverTheFolderHolds) {
    using namespace testing_faults;
    static std::atomic<int> listings{0};
    std::filesystem::create_directory(folder());
    for (int day = 1; day <= 25; ++day) {
        writeFile(folder() + "/Corvane-209901" + std::to_string(100 + day).substr(1) + "-120000.scn", "load\n");
    }
    writeFile(folder() + "/Corvane-20200101-120000.scn", "load\n");  // cannot be removed
    std::filesystem::create_directory(folder() + "/Corvane-20190101-120000.scn");
    std::string before = "Corvane-20210101-120000.scn";  // the drive before
    writeFile(folder() + "/" + before, "load\n");
    std::vector<std::string> listed = recordings();
    for (int drive = 0; drive < 3; ++drive) {
        SCOPED_TRACE(drive);
        listings = 0;
        {
            SwappedCalls swapped;
            posixCalls.unlink = [](const char* path) {
                if (std::strstr(path, "Corvane-20200101-") == nullptr) return posixDefaults.unlink(path);
                errno = EACCES;
                return -1;
            };
            posixCalls.opendir = [](const char* path) {
                ++listings;
                return posixDefaults.opendir(path);
            };
            ASSERT_TRUE(startIn(folder()));
            stop();
        }
        EXPECT_EQ(listings.load(), 1);
        const std::vector<std::string> names = recordings();
        const auto has = [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        EXPECT_TRUE(has(before)) << "the drive before";
        EXPECT_TRUE(has("Corvane-20200101-120000.scn"));
        EXPECT_TRUE(has("Corvane-20190101-120000.scn"));
        // This drive's recording: the one name the folder did not hold before.
        std::vector<std::string> made;
        std::set_difference(names.begin(), names.end(), listed.begin(), listed.end(), std::back_inserter(made));
        ASSERT_EQ(made.size(), 1u);
        // Twenty recordings, the one that cannot be removed, the folder.
        EXPECT_EQ(names.size(), defaultKeptRecordings + 2u);
        before = made[0];
        listed = names;
    }
}

// A '\\' in a folder's name on Linux is a character of the name: the recording goes into the
// records folder, not beside it under a name with a '\\' in it.
TEST_F(Recording, ABackslashInAFolderNameIsPartOfTheName) {
    const std::string odd = dir.file("cab\\left");
    std::filesystem::create_directory(odd);
    ASSERT_TRUE(startIn(odd + "/Corvane-records"));
    stop();
    size_t inside = 0;
    for (const auto& e : std::filesystem::directory_iterator(odd + "/Corvane-records")) inside += e.is_regular_file();
    EXPECT_EQ(inside, 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(odd), {}), 1);
}

// Each way the file system can fail the writer. Where the recording cannot go on, it stops and
// the calls go on; a file is left only once its header is whole, and then it ends with whole
// lines and a last line that says why, and reads as a script (the part recorded replays). The
// writer writes nothing after a failed write until it has cut the file back. Where only the
// folder's rotation fails, the recording is whole and the old recordings stay.
TEST_F(Recording, EachFileSystemFailureLeavesWholeLinesOrNoFile) {
    using namespace testing_faults;
    struct Case {
        const char* what;
        void (*install)();
        const char* lastLine;  // of the recording: null for none left, "whole" for a whole one
        size_t files;          // in the folder afterwards, of the old ones and this one
    };
    const size_t oldCount = defaultKeptRecordings + 1;
    const Case cases[] = {
        {"the records folder cannot be made", [] { posixCalls.mkdir = failing<EACCES>; }, nullptr, oldCount},
        {"no room for the file", [] { posixCalls.open = failing<ENOSPC>; }, nullptr, oldCount},
        {"a full disk at the first byte", [] { diskWithRoom(0, ENOSPC); }, nullptr, oldCount},
        {"a short write in the header, then a full disk", [] { diskWithRoom(100, ENOSPC); }, nullptr, oldCount},
        {"a short write during the drive, then a full disk", [] { diskWithRoom(4096, ENOSPC); },
         "# The recording stops here: the disk is full.", defaultKeptRecordings},
        {"a drive error during the drive", [] { diskWithRoom(4096, EIO); },
         "# The recording stops here: the file could not be written.", defaultKeptRecordings},
        {"the folder vanished before its listing", [] { posixCalls.opendir = failing<ENOENT>; }, "whole", oldCount + 1},
        {"old recordings cannot be removed", [] { posixCalls.unlink = failing<EACCES>; }, "whole", oldCount + 1},
    };
    std::vector<std::string> old;
    for (size_t i = 0; i < oldCount; ++i) {
        old.push_back("Corvane-202001" + std::to_string(101 + i).substr(1) + "-120000.scn");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool whole = c.lastLine != nullptr && std::strcmp(c.lastLine, "whole") == 0;
        std::filesystem::remove_all(folder());
        std::filesystem::create_directory(folder());
        for (const std::string& name : old) writeFile(folder() + "/" + name, "load\n");
        bool stopped = false;
        {
            SwappedCalls swapped;
            c.install();
            ASSERT_TRUE(startIn(folder()));
            add(Kind::load);
            // A thousand frames, and where the writer is to stop, until it has: it meets the failure
            // at its next flush. The deadline only ends a wait that would never end.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int i = 0;
                 (whole ? i < 10 : !recorder.job->stopped.load()) && std::chrono::steady_clock::now() < deadline; ++i) {
                frames(100);
                std::this_thread::yield();
            }
            stopped = recorder.job->stopped.load();
            frames(100);
            stop();
        }
        EXPECT_FALSE(recorder.on);
        EXPECT_EQ(stopped, !whole);
        EXPECT_EQ(writesAfterFailure.load(), 0);
        const std::vector<std::string> names = recordings();
        EXPECT_EQ(names.size(), c.files);
        const bool left = !names.empty() && names.back() > old.back();
        ASSERT_EQ(left, c.lastLine != nullptr);
        if (!left) continue;
        const std::string own = readFile(folder() + "/" + names.back());
        ASSERT_TRUE(own.ends_with("\n"));
        EXPECT_EQ(own.substr(own.rfind('\n', own.size() - 2) + 1),
                  (whole ? "# The drive ends here." : std::string(c.lastLine)) + "\n");
        EXPECT_NO_THROW({
            sim::ScriptSource source(own);
            sim::ScriptReader reader(source);
            for (sim::Command command; reader.next(command);) {
            }
        });
    }
}

TEST_F(Recording, RecordingsOfTheSameSecondGetASuffix) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(startIn(folder()));
        stop();
    }
    const std::vector<std::string> names = recordings();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
}

}  // namespace
}  // namespace corvane::record
