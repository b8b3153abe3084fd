// No frame allocates memory or touches a file. The built module is loaded with dlopen and
// driven through its entry points; the watch is armed around each Elapse alone, while the
// beacons, keys and handles between the frames may do what they like.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "module_host.h"
#include "watch.h"

namespace corvane {
namespace {

using bench::EntryPoints;
using bench::Host;
using bench::ModuleCopy;

HandleCommand (*moduleElapse)(VehicleStateRecord, int32_t*, int32_t*) = nullptr;

HandleCommand watchedElapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) {
    watch::arm();
    const HandleCommand command = moduleElapse(state, panel, sound);
    watch::disarm();
    return command;
}

// A loaded copy of the module whose Elapse runs under the watch.
class WatchedModule : public ::testing::Test {
protected:
    void loadWith(const std::string& iniText) {
        module_ = std::make_unique<ModuleCopy>(sim::nativeLoader, CORVANE_MODULE_PATH, iniText);
        ASSERT_TRUE(module_->loaded()) << module_->error();
        entries_ = module_->entries();
        moduleElapse = entries_.Elapse;
        entries_.Elapse = watchedElapse;
        host_.entries = &entries_;
        entries_.Load();
        watch::reset();
    }
    void expectNothingCounted() {
        const watch::Counts counted = watch::counts();
        EXPECT_EQ(counted.allocations, 0) << "allocations in frames (watched: " << watch::allocationWatch() << ")";
        EXPECT_EQ(counted.fileAccesses, 0) << "file accesses in frames";
    }

    std::unique_ptr<ModuleCopy> module_;
    EntryPoints entries_{};
    Host host_;
};

// Without this the other tests could pass because nothing is watched at all.
TEST_F(WatchedModule, TheWatchSeesAllocationsAndFilesInTheTestAndInTheModule) {
    watch::reset();
    watch::arm();
    void* (*volatile allocate)(size_t) = std::malloc;
    std::free(allocate(24));
    static int* volatile kept;
    kept = new int(5);
    delete kept;
    std::FILE* missing = std::fopen("/nonexistent/corvane", "r");
    const int fd = ::open("/nonexistent/corvane", O_RDONLY);
    struct stat info {};
    const int statResult = ::stat("/nonexistent/corvane", &info);
    watch::disarm();
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(statResult, -1);
    EXPECT_GE(watch::counts().allocations, 2) << watch::allocationWatch();
    EXPECT_GE(watch::counts().fileAccesses, 3);

    // Dispose writes the INI file back: the module's own calls reach the watch.
    loadWith(bench::everySystemIni);
    watch::arm();
    entries_.Dispose();
    watch::disarm();
    EXPECT_GT(watch::counts().allocations, 0) << watch::allocationWatch();
    EXPECT_GT(watch::counts().fileAccesses, 0);
}

// The drives below run twice: as they are, and with the flight recorder on, whose records of
// every call and frame must cost the frame no allocation and no file access either.
void expectRecording(const ModuleCopy& module) {
    const std::filesystem::path folder = std::filesystem::path(module.folder()) / "Corvane-records";
    int recordings = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        recordings += entry.is_regular_file();
    EXPECT_EQ(recordings, 1) << "in " << folder;
}

void driveDefaultSettings(Host& host) {
    bench::startRun(host);
    host.frames(200, 16, 0.0f);
    host.frames(2000, 16, 80.0f);
    host.beacon(70, 0, 0.0f, 80);  // a Ps long target, then its curve and the brake
    host.frames(4000, 16, 130.0f);
    host.frames(100, 16, 0.0f);
}

void driveEverySystem(Host& host_) {
    const EntryPoints& e = *host_.entries;
    bench::armWorstCase(host_);
    host_.frames(1000, 16, bench::armedSpeedKmh);

    // Too fast for the creep zone: Ps brakes; past every target, through the P stop target, and
    // long enough without activity for the EB alarm and trip.
    host_.frames(6000, 16, 40.0f);
    EXPECT_EQ(host_.frame(16, 40.0f).brake, bench::benchEmergencyNotch);

    // Standstill, every brake released with the reset key, Sn reset.
    host_.frames(50, 16, 0.0f);
    e.SetPower(0);
    e.SetBrake(bench::benchEmergencyNotch);
    e.KeyDown(3);
    e.KeyUp(3);
    e.KeyDown(1);
    e.KeyUp(1);
    host_.frames(50, 16, 0.0f);
    e.SetBrake(0);

    // An Sn alarm left unconfirmed, then confirmed and reset.
    host_.frames(20, 16, 30.0f);
    host_.beacon(0, 0, 0.0f, 0);
    host_.frames(400, 16, 30.0f);
    host_.beacon(0, 0, 0.0f, 0);
    host_.frames(20, 16, 30.0f);
    e.SetBrake(bench::benchEmergencyNotch);
    e.KeyDown(0);
    e.KeyUp(0);
    host_.frames(100, 16, 30.0f);

    // P: an immediate stop, the override switched on and off, the P end; Ps cut out and in.
    host_.beacon(4, 0, 30.0f, 0);
    host_.frames(100, 16, 30.0f);
    e.KeyDown(4);
    host_.frames(100, 16, 30.0f);
    e.KeyDown(4);
    host_.frames(100, 16, 30.0f);
    host_.beacon(25, 0, 0.0f, 0);
    host_.frames(100, 16, 30.0f);
    host_.beacon(70, 1, 0.0f, 90);
    host_.frames(10, 16, 30.0f);  // 1.3 m
    host_.beacon(50, 1, 0.0f, 0);
    host_.frames(200, 16, 30.0f);
    host_.frames(200, 16, -10.0f);  // against the reverser
}

TEST_F(WatchedModule, DefaultSettingsStandingAndMoving) {
    loadWith("");
    driveDefaultSettings(host_);
    expectNothingCounted();
}

TEST_F(WatchedModule, EverySystemThroughArmingBrakingAlarmsAndResets) {
    loadWith(bench::everySystemIni);
    driveEverySystem(host_);
    expectNothingCounted();
}

TEST_F(WatchedModule, RecordingDefaultSettingsStandingAndMoving) {
    loadWith("[DATA]\nRecord=1\n");
    driveDefaultSettings(host_);
    expectNothingCounted();
    entries_.Dispose();
    expectRecording(*module_);
}

TEST_F(WatchedModule, RecordingEverySystem) {
    loadWith(std::string(bench::everySystemIni) + "Record=1\n");
    driveEverySystem(host_);
    expectNothingCounted();
    entries_.Dispose();
    expectRecording(*module_);
}

}  // namespace
}  // namespace corvane
