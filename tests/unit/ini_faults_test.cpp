// Writing the INI file when the file system does not cooperate (a folder that vanished, a
// path under a regular file, a full disk, a file size limit) and module paths of unusual
// shapes. A failed write leaves the old file whole and the module running; nothing throws.
// Each failing file call on its own: profile_faults_test.cpp.
#include "posix_faults.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "core/cab_elements.h"
#include "core/records.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "settings/settings_record.h"
#include "test_files.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

class IniFaults : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        staticStartup();
    }

    void useIni(const std::string& path) {
        std::strcpy(modulePath, path.c_str());
        settings.load(modulePath);
        loadSettingsIntoState();
        initializeRun();
    }

    // The module still answers frames after the failed write.
    static void expectRunning() {
        std::array<int32_t, hostArraySize> panel{}, sound{};
        VehicleStateRecord state{};
        state.time = 1000;
        state.speed = 30.0f;
        runFrame(state, panel.data(), sound.data());
        EXPECT_EQ(sound[SoundElement::startUpSound], 0);  // the first frame after load
        state.time = 1020;
        runFrame(state, panel.data(), sound.data());
        EXPECT_EQ(sound[SoundElement::startUpSound], 2);
    }
};

// A file with settings that differ from what the module holds, lines of its own and padding.
std::string oldFile(size_t padding) {
    return "; kept\r\n[DATA]\r\nDIR=1\r\nMargin=25\r\nOther=x\r\n" + std::string(padding, ';') +
           "\r\n[Tail]\r\nA=1\r\n";
}

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(IniFaults, FolderThatVanishedIsNotCreated) {
    TempDir dir;
    const std::string folder = dir.file("module");
    fs::create_directory(folder);
    writeFile(folder + "/Corvane.ini", oldFile(0));
    useIni(folder + "/Corvane.ini");
    fs::remove_all(folder);
    disposeModule();
    EXPECT_FALSE(fs::exists(folder));
    expectRunning();
}

TEST_F(IniFaults, PathUnderRegularFileWritesNothing) {
    TempDir dir;
    writeFile(dir.file("plain"), "not a folder");
    std::strcpy(modulePath, dir.file("plain/Corvane.ini").c_str());
    disposeModule();
    EXPECT_EQ(readFile(dir.file("plain")), "not a folder");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    expectRunning();
}

TEST_F(IniFaults, FileSizeLimitLeavesOldFileWhole) {
    TempDir dir;
    const std::string ini = dir.file("Corvane.ini");
    const std::string old = oldFile(64 * 1024);
    writeFile(ini, old);
    useIni(ini);
    settings.DIR = 0;
    {
        FileSizeLimit limit(4096);
        disposeModule();
    }
    EXPECT_EQ(readFile(ini), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "temporary file left";
    expectRunning();

    // Room again: the next Dispose writes.
    disposeModule();
    EXPECT_NE(readFile(ini).find("DIR=0\r\n"), std::string::npos);
}

// Dispose puts all its keys into the file with one replacement: room for a few added key lines
// only leaves the old file as it was, not a file with some of the keys.
TEST_F(IniFaults, WriteErrorPartwayLeavesOldFileWhole) {
    TempDir dir;
    const std::string ini = dir.file("Corvane.ini");
    const std::string old = "; kept\r\n[DATA]\r\n" + std::string(8000, ';') + "\r\n[Tail]\r\nA=1\r\n";
    writeFile(ini, old);
    useIni(ini);
    {
        FileSizeLimit limit(old.size() + 60);  // room for a few added key lines only
        disposeModule();
    }
    EXPECT_EQ(readFile(ini), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "temporary file left";
    expectRunning();
}

// A disk with room for part of a second copy of the file: the write stops at ENOSPC.
TEST_F(IniFaults, FullDiskLeavesOldFileWhole) {
    TempDir dir;
    const std::string ini = dir.file("Corvane.ini");
    const std::string old = oldFile(10 * 1024);
    writeFile(ini, old);
    useIni(ini);
    settings.DIR = 0;
    {
        testing_faults::SwappedCalls swapped;
        testing_faults::diskWithRoom(old.size() / 2, ENOSPC);
        disposeModule();
        EXPECT_TRUE(testing_faults::diskFailed);
    }
    EXPECT_EQ(readFile(ini), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "temporary file left";
    expectRunning();
}

// A double goes out in "%f" unless that text would read back as another kind of value.
TEST(IniFaultsRecord, DoublesReadBackAsTheyWereOrAsUsable) {
    struct Case {
        double value;
        const char* text;  // nullptr: the "%f" text
        bool exact;        // reads back as the very value
    };
    const Case cases[] = {
        {2.6, "2.600000", true},
        {1e247, nullptr, true},                    // 255 characters in "%f": still read back whole
        {1e300, "1.0000000000000001e+300", true},  // 301 digits in "%f", more than a read takes back
        {-DBL_MAX, "-1.7976931348623157e+308", true},
        {1e-7, "9.9999999999999995e-08", true},  // "0.000000" would read back as 0, then the default
        {5e-7, "4.9999999999999998e-07", true},
        {4.9e-324, "4.9406564584124654e-324", true},
        {6e-7, "0.000001", false},  // rounded, but as usable as it was
        {0.0, "0.000000", true},    // 0 and below are unusable already: left in "%f"
        {-1e-7, "-0.000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        TempDir dir;
        const std::string ini = dir.file("Corvane.ini");
        SettingsRecord record;
        record.BarFullGauge = c.value;
        record.transfer(ini.c_str(), SettingsRecord::Direction::writing);
        SettingsRecord again;
        again.transfer(ini.c_str(), SettingsRecord::Direction::reading);
        const std::string text = readFile(ini);
        const size_t begin = text.find("BarFullGauge=") + std::string("BarFullGauge=").size();
        const std::string value = text.substr(begin, text.find('\r', begin) - begin);
        if (c.text) {
            EXPECT_EQ(value, c.text);
        } else {
            EXPECT_LE(value.size(), 255u);
            EXPECT_EQ(value.find('e'), std::string::npos) << value;
        }
        if (c.exact) {
            EXPECT_EQ(again.BarFullGauge, c.value);
        }
        EXPECT_EQ(again.BarFullGauge > 0.0, c.value > 0.0);
    }
}

// The module as the host loads it, from a folder and file name of unusual shape.
class LoadedCopy {
public:
    LoadedCopy(const std::string& folder, const std::string& name) {
        fs::create_directories(folder);
        const std::string copy = folder + "/" + name;
        fs::copy_file(CORVANE_MODULE_PATH, copy);
        handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedCopy() {
        if (handle_) dlclose(handle_);
    }
    LoadedCopy(const LoadedCopy&) = delete;
    LoadedCopy& operator=(const LoadedCopy&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    void call(const char* name) const { reinterpret_cast<void (*)()>(dlsym(handle_, name))(); }

private:
    void* handle_ = nullptr;
};

TEST(IniFaultsModulePath, NoExtensionAndExtensionsInFolderNames) {
    const std::string longFolder = std::string(150, 'f') + "/" + std::string(149, 'g');  // 300 characters
    struct Case {
        const char* folder;
        const char* module;
        const char* ini;
    };
    const Case cases[] = {
        {"plain", "Corvane", "Corvane.ini"},                // no extension: ".ini" appended
        {"x.dll", "Corvane.so", "Corvane.ini"},             // ".dll" in a folder name
        {"y.so", "Corvane.so", "Corvane.ini"},              // the module's own extension in a folder name
        {"z.dll", "Corvane.dll.so", "Corvane.dll.ini"},     // only the file's own extension goes
        {longFolder.c_str(), "Corvane.so", "Corvane.ini"},  // longer than the Windows path limit
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string folder = dir.file(c.folder);
        fs::create_directories(folder);
        writeFile(folder + "/" + c.ini, "[DATA]\nMargin=33\n");
        LoadedCopy module(folder, c.module);
        ASSERT_TRUE(module.loaded()) << dlerror();
        module.call("Load");
        module.call("Dispose");
        const std::string text = readFile(folder + "/" + c.ini);
        EXPECT_NE(text.find("Margin=33\n"), std::string::npos) << c.folder << "/" << c.module << ": " << text;
        EXPECT_NE(text.find("OutputLogPs=false\n"), std::string::npos) << c.folder << "/" << c.module;
        // Nothing else was written, in the module's folder or above it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << c.module;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << c.folder;
    }
}

// A named pipe in place of the INI file would block a reader until someone writes to it: the
// module loads with its defaults and unloads without writing.
TEST(IniFaultsModulePath, NamedPipeAsIniFileIsNotOpened) {
    TempDir dir;
    const std::string folder = dir.file("module");
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo((folder + "/Corvane.ini").c_str(), 0666), 0);
    LoadedCopy module(folder, "Corvane.so");
    ASSERT_TRUE(module.loaded()) << dlerror();
    module.call("Load");
    module.call("Dispose");
    EXPECT_TRUE(fs::is_fifo(folder + "/Corvane.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace corvane
