// The built Corvane.so driven through its sixteen exported names only, as the host drives it.
// Each case loads its own copy of the module from a fresh folder, so it starts from the state
// of a freshly loaded module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "core/records.h"
#include "test_files.h"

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

}  // namespace
}  // namespace corvane
