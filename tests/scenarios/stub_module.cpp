// A transparent stand-in module for testing corvane-sim itself: it shows in the host's arrays
// every argument it was given and what it found at load, so that a trace shows exactly what
// the simulator passed across the boundary. Built a second time without SetBeaconData to test
// the simulator's refusal of an incomplete module, and once more with a view of its decisions
// built from other records (STUB_SWAPPED_VIEW).
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "plugin/entry_points.h"
#ifdef STUB_SWAPPED_VIEW
#include <string_view>

#include "plugin/module_view_layout.h"
#include "plugin/sim_hooks.h"
#endif

using namespace corvane;

namespace {

// Panel elements the stub fills in every frame.
enum : int {
    pLoads = 0,
    pDisposes,
    pVersionCalls,
    pInitializes,
    pInitializeArg,
    pSpec0,
    pSpec1,
    pSpec2,
    pSpec3,
    pSpec4,
    pFrames,
    pTime,
    pSpeedMilli,
    pUnreadBytes,
    pPower,
    pBrake,
    pReverser,
    pKeyDown,
    pKeyUp,
    pHornArg,
    pHorns,
    pDoors,
    pSignal,
    pBeacons,
    pBeaconType,
    pBeaconSignal,
    pBeaconDistanceMilli,
    pBeaconOptional,
    pAtsIniAtAttach,
    pOwnIniAtAttach,
    pCwdIsOwnFolder,
    pCarried,
    pCount
};
int32_t state[pCount];

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// At attach, like the real module: look for ./ATS.INI and for the INI file beside the library.
__attribute__((constructor)) void attach() {
    Dl_info info{};
    std::string self;
    if (dladdr(reinterpret_cast<void*>(&attach), &info) != 0 && info.dli_fname != nullptr) self = info.dli_fname;
    std::string folder = self.substr(0, self.rfind('/'));
    std::string ini = self.substr(0, self.rfind('.')) + ".ini";
    char cwd[4096] = {};
    state[pAtsIniAtAttach] = exists("./ATS.INI");
    state[pOwnIniAtAttach] = exists(ini);
    state[pCwdIsOwnFolder] = getcwd(cwd, sizeof cwd) != nullptr && folder == cwd;
}

}  // namespace

void Load() noexcept { ++state[pLoads]; }
void Dispose() noexcept { ++state[pDisposes]; }
int32_t GetPluginVersion() noexcept {
    ++state[pVersionCalls];
    return 424242;
}
void SetVehicleSpec(VehicleSpecRecord spec) noexcept {
    const int32_t fields[5] = {spec.brakeNotches, spec.hostField1, spec.checkNotch, spec.hostField3, spec.hostField4};
    std::memcpy(&state[pSpec0], fields, sizeof fields);
}
void Initialize(int32_t arg) noexcept {
    ++state[pInitializes];
    state[pInitializeArg] = arg;
}
HandleCommand Elapse(VehicleStateRecord record, int32_t* panel, int32_t* sound) noexcept {
    ++state[pFrames];
    state[pTime] = record.time;
    state[pSpeedMilli] = static_cast<int32_t>(std::lround(record.speed * 1000.0));
    int32_t unread = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t k = 0; k < sizeof record; ++k) {
        if ((k < 8 || k >= 16) && bytes[k] != 0) ++unread;
    }
    state[pUnreadBytes] = unread;
    // Carried from frame to frame by the host: counts up only if the host keeps the array.
    state[pCarried] = panel[pCarried] + 1;
    std::memcpy(panel, state, sizeof state);
    sound[1] = sound[1] + 10;
    return HandleCommand{state[pBrake], state[pPower], state[pReverser], 7};
}
void SetPower(int32_t n) noexcept { state[pPower] = n; }
void SetBrake(int32_t n) noexcept { state[pBrake] = n; }
void SetReverser(int32_t n) noexcept { state[pReverser] = n; }
void KeyDown(int32_t k) noexcept { state[pKeyDown] = k; }
void KeyUp(int32_t k) noexcept { state[pKeyUp] = k; }
void HornBlow(int32_t n) noexcept {
    state[pHornArg] = n;
    ++state[pHorns];
}
void DoorOpen() noexcept { state[pDoors] = 1; }
void DoorClose() noexcept { state[pDoors] = 2; }
void SetSignal(int32_t n) noexcept { state[pSignal] = n; }
#ifndef STUB_WITHOUT_SETBEACONDATA
void SetBeaconData(BeaconRecord b) noexcept {
    ++state[pBeacons];
    state[pBeaconType] = b.type;
    state[pBeaconSignal] = b.signal;
    state[pBeaconDistanceMilli] = static_cast<int32_t>(std::lround(b.distance * 1000.0));
    state[pBeaconOptional] = b.optional;
}
#endif

#ifdef STUB_SWAPPED_VIEW
// A module built from records with two members of one type swapped, Ps's governing pattern and
// warning speed: every record keeps its size, only the two places differ. It offers its view
// with the layout identity such a build computes, names a build of its own, and points at
// records that stay zero; corvane-sim must leave that view alone.
namespace {

constexpr std::uint32_t swappedLayout() {
    auto fields = moduleViewFieldLayouts();
    ViewFieldLayout* pattern = nullptr;
    ViewFieldLayout* warn = nullptr;
    for (ViewFieldLayout& field : fields) {
        if (std::string_view(field.record) != "PsState") continue;
        if (std::string_view(field.name) == "psPatternKmh") pattern = &field;
        if (std::string_view(field.name) == "psWarnKmh") warn = &field;
    }
    const std::uint32_t offset = pattern->offset;
    pattern->offset = warn->offset;
    warn->offset = offset;
    return viewLayoutIdentity(fields);
}
static_assert(swappedLayout() != moduleViewLayout());

[[gnu::used]] const char stubIdentity[] = "Corvane 2.21 build swapped";

const Basics zeroBasics{};
const DriverControls zeroControls{};
const StatusFlags zeroFlags{};
const PsState zeroPs{};
const PState zeroP{};
const SnState zeroSn{};
const EbState zeroEb{};
const CabState zeroCab{};
const ModuleView swappedView{sizeof(ModuleView),
                             swappedLayout(),
                             &zeroBasics,
                             &zeroControls,
                             &zeroFlags,
                             &zeroPs,
                             &zeroP,
                             &zeroSn,
                             &zeroEb,
                             &zeroCab};
const ModuleView* viewOfStub() { return &swappedView; }
void nothing() {}
const SimHooks stubHooks{sizeof(SimHooks), viewOfStub, nothing, nothing, nullptr, nullptr};

}  // namespace

const SimHooks* CorvaneSimHooks() { return &stubHooks; }
#endif
