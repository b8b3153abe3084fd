// The built Corvane.so driven through its sixteen exported names only, as the host drives it.
// Each case loads its own copy of the module from a fresh folder, so it starts from the state
// of a freshly loaded module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cab_elements.h"
#include "core/records.h"
#include "test_files.h"

// <link.h> declares the program's dynamic section; a statically linked one has none.
#pragma weak _DYNAMIC

namespace corvane {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

class LoadedModule {
public:
    explicit LoadedModule(const std::string& folder) {
        const std::string copy = folder + "/Corvane.so";
        std::filesystem::copy_file(CORVANE_MODULE_PATH, copy);
        handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedModule() {
        if (handle_) dlclose(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    template <typename F>
    F* entry(const char* name) const {
        return reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_ = nullptr;
};

TEST(ModuleExports, ExportsTheSixteenEntryPoints) {
    TempDir dir;
    LoadedModule module(dir.path());
    ASSERT_TRUE(module.loaded()) << dlerror();
    for (const char* name :
         {"Load", "Dispose", "GetPluginVersion", "SetVehicleSpec", "Initialize", "Elapse", "SetPower", "SetBrake",
          "SetReverser", "KeyDown", "KeyUp", "HornBlow", "DoorOpen", "DoorClose", "SetSignal", "SetBeaconData"}) {
        EXPECT_NE(module.entry<void()>(name), nullptr) << name;
    }
    EXPECT_EQ(module.entry<int32_t()>("GetPluginVersion")(), 131072);
}

TEST(ModuleExports, ReadsItsIniAndWritesItBackOnDispose) {
    TempDir dir;
    writeFile(dir.file("Corvane.ini"), "[DATA]\nPsMaxspeed=50\nSpeedmeter=0\nDIR=1\n");
    LoadedModule module(dir.path());
    ASSERT_TRUE(module.loaded()) << dlerror();
    module.entry<void()>("Load")();
    module.entry<void(VehicleSpecRecord)>("SetVehicleSpec")({8, 0, 2, 0, 0});
    module.entry<void(int32_t)>("Initialize")(0);
    module.entry<void(int32_t)>("SetPower")(3);
    module.entry<void(int32_t)>("SetReverser")(1);

    std::array<int32_t, hostArraySize> panel{};
    std::array<int32_t, hostArraySize> sound{};
    auto elapse = module.entry<HandleCommand(VehicleStateRecord, int32_t*, int32_t*)>("Elapse");
    VehicleStateRecord state{};
    state.time = 1000;
    HandleCommand command = elapse(state, panel.data(), sound.data());
    // DIR 1 with the doors never reported closed cuts power.
    EXPECT_EQ(command.brake, 0);
    EXPECT_EQ(command.power, 0);
    EXPECT_EQ(command.reverser, 1);
    EXPECT_EQ(command.auxCommand, 0);

    module.entry<void()>("DoorClose")();
    module.entry<void(int32_t)>("SetBrake")(9);
    state.time = 1020;
    command = elapse(state, panel.data(), sound.data());
    EXPECT_EQ(command.brake, 9);
    EXPECT_EQ(command.power, 3);
    EXPECT_EQ(command.auxCommand, 2);

    module.entry<void()>("Dispose")();
    const std::string text = readFile(dir.file("Corvane.ini"));
    EXPECT_NE(text.find("PsMaxspeed=120\nSpeedmeter=65\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DIR=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OutputLogPs=false\n"), std::string::npos) << text;
}

TEST(ModuleExports, AtsIniInTheWorkingFolderIsReadFirst) {
    TempDir dir;
    writeFile(dir.file("ATS.INI"), "[DATA]\nDIR=1\nMargin=33\n");
    writeFile(dir.file("Corvane.ini"), "[DATA]\nDIR=0\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    LoadedModule module(dir.path());
    std::filesystem::current_path(previous);
    ASSERT_TRUE(module.loaded()) << dlerror();
    module.entry<void()>("Dispose")();
    const std::string text = readFile(dir.file("Corvane.ini"));
    EXPECT_NE(text.find("DIR=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Margin=33\n"), std::string::npos) << text;
}

// A folder LENGTH bytes long as an absolute path, made of long names inside a temporary folder:
// deeper than the system's calls take a whole path (PATH_MAX), so it is made, entered and
// removed a name at a time.
class DeepFolder {
public:
    explicit DeepFolder(size_t length) {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(base_.path());
        size_t reached = base_.path().size();
        while (reached < length) {
            const size_t rest = length - reached - 1;  // after the '/'
            // A last name of at least 10 bytes, never an empty one.
            const size_t size = rest > 210 ? 200 : rest;
            names_.push_back(std::string(size, 'd'));
            reached += 1 + size;
            mkdir(names_.back().c_str(), 0755);
            EXPECT_EQ(chdir(names_.back().c_str()), 0) << "at " << reached << " bytes";
        }
        char cwd[3 * PATH_MAX];
        path_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
        std::filesystem::current_path(previous);
    }
    ~DeepFolder() {
        const auto previous = std::filesystem::current_path();
        enter();
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path().filename());
        for (auto name = names_.rbegin(); name != names_.rend(); ++name) {
            if (chdir("..") == 0) rmdir(name->c_str());
        }
        std::filesystem::current_path(previous);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;
    // Makes it the working folder.
    void enter() const {
        std::filesystem::current_path(base_.path());
        for (const std::string& name : names_) EXPECT_EQ(chdir(name.c_str()), 0);
    }
    const std::string& path() const { return path_; }

private:
    TempDir base_;
    std::vector<std::string> names_;
    std::string path_;
};

// A module deep in folders reads its INI file and writes it back wherever the host could open
// the module: by an absolute path just short of the system's limit (the INI file's path, a
// byte longer, still opens; a temporary name beside it would not), or by a relative name from
// a working folder whose absolute path, with the module's name, is longer than the limit, or
// more than twice as long.
TEST(ModuleExports, ReadsAndWritesItsIniDeepInFolders) {
    struct Case {
        const char* what;
        size_t folderLength;
        bool relative;
    };
    const Case cases[] = {
        {"a module path of 4,094 bytes", 4094 - std::strlen("/Corvane.so"), false},
        {"./Corvane.so from a folder of 4,085 bytes", 4085, true},
        {"./Corvane.so from a folder of 9,000 bytes", 9000, true},
    };
    static_assert(PATH_MAX == 4096);
    const auto previous = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeepFolder folder(c.folderLength);
        ASSERT_EQ(folder.path().size(), c.folderLength);
        folder.enter();
        std::filesystem::copy_file(CORVANE_MODULE_PATH, "Corvane.so");
        writeFile("Corvane.ini", "[DATA]\nMargin=33\n");
        const std::string module = c.relative ? "./Corvane.so" : folder.path() + "/Corvane.so";
        std::filesystem::current_path(previous);
        if (c.relative) folder.enter();
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::filesystem::current_path(previous);
        ASSERT_NE(handle, nullptr) << dlerror();
        reinterpret_cast<void (*)()>(dlsym(handle, "Load"))();
        reinterpret_cast<void (*)()>(dlsym(handle, "Dispose"))();
        dlclose(handle);
        folder.enter();
        const std::string text = readFile("Corvane.ini");
        std::filesystem::current_path(previous);
        EXPECT_NE(text.find("Margin=33\n"), std::string::npos) << "the INI file was not read: " << text;
        EXPECT_NE(text.find("OutputLogPs=false\n"), std::string::npos) << "the INI file was not written: " << text;
    }
}

// A short drive with a Ps brake; the commands and arrays of every frame, then the INI file.
std::string drive(const std::string& folder) {
    LoadedModule module(folder);
    if (!module.loaded()) return dlerror();
    module.entry<void()>("Load")();
    module.entry<void(VehicleSpecRecord)>("SetVehicleSpec")({8, 0, 2, 0, 0});
    module.entry<void(int32_t)>("Initialize")(0);
    module.entry<void(int32_t)>("SetReverser")(1);
    std::array<int32_t, hostArraySize> panel{};
    std::array<int32_t, hostArraySize> sound{};
    auto elapse = module.entry<HandleCommand(VehicleStateRecord, int32_t*, int32_t*)>("Elapse");
    std::string seen;
    for (int32_t t = 0; t < 20000; t += 20) {
        if (t == 2000) module.entry<void(BeaconRecord)>("SetBeaconData")({70, 0, 0.0f, 80});
        const HandleCommand c = elapse(VehicleStateRecord{{0, 0}, 90.0f, t, {}}, panel.data(), sound.data());
        seen += std::to_string(c.brake) + "," + std::to_string(c.power) + "," +
                std::to_string(panel[PanelElement::psBrakeLamp]) + "," + std::to_string(sound[SoundElement::pChimeA]) +
                ";";
    }
    module.entry<void()>("Dispose")();
    return seen + readFile(folder + "/Corvane.ini");
}

// Recording changes nothing the host or the INI file sees, and the Record key is never
// written: not when a recording runs, not when its folder cannot be made.
TEST(ModuleExports, RecordingChangesNothingElse) {
    // A static program (the 32-bit cross-check build) gives a loaded module a C library of its
    // own that cannot start threads; the recorder's own tests cover that build.
    if (_DYNAMIC == nullptr) GTEST_SKIP() << "a statically linked program cannot run a loaded module's threads";
    TempDir plain;
    TempDir recorded;
    TempDir blocked;
    writeFile(plain.file("Corvane.ini"), "[DATA]\nPsEnabled=1\n");
    writeFile(recorded.file("Corvane.ini"), "[DATA]\nPsEnabled=1\nRecord=1\n");
    writeFile(blocked.file("Corvane.ini"), "[DATA]\nPsEnabled=1\nRecord=1\n");
    writeFile(blocked.file("Corvane-records"), "");
    const std::string expected = drive(plain.path());
    ASSERT_NE(expected.find("9,0,1,"), std::string::npos) << "the drive never braked";
    EXPECT_EQ(expected.find("Record"), std::string::npos);
    std::string withRecord = expected;
    withRecord.replace(withRecord.find("PsEnabled=1\n"), 12, "PsEnabled=1\nRecord=1\n");
    EXPECT_EQ(drive(recorded.path()), withRecord);
    EXPECT_EQ(drive(blocked.path()), withRecord);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(recorded.file("Corvane-records")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(readFile(blocked.file("Corvane-records")), "");
}

}  // namespace
}  // namespace corvane
