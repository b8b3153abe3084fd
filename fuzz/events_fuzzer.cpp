// Hostile host: turns its input into a sequence of entry-point calls with arbitrary values
// (clock jumps in both directions and to the ends of the 32-bit range, any float speed, every
// beacon type with extreme fields, out-of-range keys and handles, Initialize and Load at odd
// moments, frames before Initialize) and checks after every frame what every host relies on:
//
// - the brake command is the driver's notch, brakeNotches or emergencyNotch; the power command
//   is the driver's or 0, and 0 whenever the brake is imposed; the reverser passes through;
//   auxCommand is 2 exactly when the brake command is emergencyNotch, else 0;
// - no element outside the written sets changes, and sound 24 is never written;
// - written sounds carry command codes, written lamps 0 or 1, the limit bar is at most a full bar;
// - a one-shot sound that started (1) is 2 in the next frame, whether or not its group is
//   written then, unless something between the two frames may start it again or the sound was
//   stopped (-10000); sound 8 is 0 in the first frame only, then 2;
// - the odometer stays finite, and with Load before the first frame no governing pattern is
//   NaN (a NaN pattern never brakes), whatever the host sends.
//
// The host arrays are exactly as long as a host must make them (72 and 25 elements), so any
// access beyond them is caught by AddressSanitizer.
//
// Input, read from the front (make_seeds.py writes seeds in this form): sixteen settings
// picks, then operations, each an operation byte and its fields. A value field is a mode byte
// and four argument bytes; a pick is one byte choosing from a table (plus four raw bytes when
// it chooses "any value").
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "byte_reader.h"
#include "cab/cab_state.h"
#include "core/arith.h"
#include "core/basics.h"
#include "p/p_state.h"
#include "plugin/entry_points.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "private_folder.h"
#include "ps/ps_state.h"
#include "record/recorder.h"
#include "settings/settings_record.h"

namespace corvane::fuzzing {
namespace {

constexpr int panelSize = 72;
constexpr int soundSize = 25;

constexpr int writtenPanel[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 18, 19, 52, 53, 54, 57, 58, 59, 70, 71};
constexpr int writtenSound[] = {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 20, 21, 22, 23};
constexpr int lampPanel[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 52, 53, 54, 57, 58, 59, 70};
constexpr int oneShotSound[] = {2, 4, 6, 8, 10, 11, 12, 13, 20, 21, 22, 23};
// Elements other components may set between frames: the status word, the read-only panel
// inputs and the status flags the module mirrors.
constexpr int outsideSound[] = {24};
constexpr int outsidePanel[] = {52, 53, 54, 57, 58, 59, 60, 61, 62, 67, 70, 71};

// What a host puts in place of a one-shot 1 it has started: the array is the host's between
// frames. An element still holding it after a frame was not written in that frame.
constexpr int32_t acknowledged = 0x0ACC;

// Calls between two frames that may start a one-shot sound again in the next frame.
enum Event : unsigned { initializeCalled = 1, key3Pressed = 2, key0Released = 4 };

// For each one-shot sound, the calls that allow a 1 in two consecutive frames in which it is
// written. Bell (4) and approach warning (11) change with the speed and may ring every frame;
// a chime stroke alternates A and B; the clear sound needs the pattern to come back first; the
// Sn tones alternate half cycles.
bool mayStartAgain(int element, unsigned events) {
    switch (element) {
        case 4:
        case 11: return true;
        case 6:
        case 10:
        case 21:
        case 22: return (events & initializeCalled) != 0;
        case 13: return (events & (initializeCalled | key3Pressed)) != 0;
        case 20: return (events & key0Released) != 0;
        default: return false;
    }
}

// The one-shot sounds that are also stopped: the P emergency alarm when P emergency braking
// ends or Ps also brakes (from one frame to the next), the Ps brake sound by key 3.
bool mayStop(int element, unsigned events) {
    switch (element) {
        case 6: return true;
        case 13: return (events & key3Pressed) != 0;
        default: return false;
    }
}

bool contains(const int* begin, const int* end, int value) { return std::find(begin, end, value) != end; }
template <size_t N>
bool contains(const int (&set)[N], int value) {
    return contains(set, set + N, value);
}

bool trace = false;
// CORVANE_FUZZ_RECORD=1: every input runs with the flight recorder on (Record=1), its calls
// recorded into Corvane-records beside the fuzzer, so that recording meets hostile calls too.
bool recording = false;

struct Host {
    explicit Host(ByteReader& input) : in(input) {}

    ByteReader& in;
    std::unique_ptr<int32_t[]> panel{new int32_t[panelSize]};
    std::unique_ptr<int32_t[]> sound{new int32_t[soundSize]};

    // The driver's side as the host reported it.
    int32_t brakeNotches = 0, emergencyNotch = 0, checkNotch = 0;
    int32_t brakeNotch = 0, powerNotch = 0, reverser = 0;
    int32_t time = 0;
    float speed = 0.0f;

    long frames = 0;
    unsigned events = 0;
    bool wasOne[soundSize] = {};
    bool finiteSinceInitialize = true;
    bool loaded = false;  // Load came before the first frame
};

[[noreturn]] void fail(const Host& h, const char* what, long index, double a, double b) {
    std::fprintf(stderr, "\n*** frame %ld (time %d, speed %g): %s [%ld]: %.17g vs %.17g\n", h.frames, h.time,
                 static_cast<double>(h.speed), what, index, a, b);
    leavePrivateFolder();
    std::abort();
}

#define EXPECT(cond, what, index, a, b)                                                    \
    do {                                                                                   \
        if (!(cond)) fail(h, what, index, static_cast<double>(a), static_cast<double>(b)); \
    } while (0)

void checkFrame(const Host& h, const HandleCommand& c, const int32_t* panelBefore, const int32_t* soundBefore) {
    const int32_t* panel = h.panel.get();
    const int32_t* sound = h.sound.get();

    EXPECT(c.brake == h.brakeNotch || c.brake == h.brakeNotches || c.brake == h.emergencyNotch,
           "brake command is none of the driver's notch, brakeNotches, emergencyNotch", 0, c.brake, h.brakeNotch);
    EXPECT(c.power == h.powerNotch || c.power == 0, "power command is neither the driver's nor 0", 0, c.power,
           h.powerNotch);
    EXPECT(c.brake == h.brakeNotch || c.power == 0, "power not cut while the brake is imposed", 0, c.brake, c.power);
    EXPECT(c.reverser == h.reverser, "reverser not passed through", 0, c.reverser, h.reverser);
    EXPECT(c.auxCommand == (c.brake == h.emergencyNotch ? 2 : 0), "auxCommand does not follow the emergency notch", 0,
           c.auxCommand, c.brake);

    for (int i = 0; i < panelSize; ++i) {
        if (!contains(writtenPanel, i))
            EXPECT(panel[i] == panelBefore[i], "panel element written", i, panel[i], panelBefore[i]);
    }
    for (int i = 0; i < soundSize; ++i) {
        if (!contains(writtenSound, i))
            EXPECT(sound[i] == soundBefore[i], "sound element written", i, sound[i], soundBefore[i]);
    }
    for (int i : writtenSound) {
        const int32_t v = sound[i];
        if (v != soundBefore[i]) {
            EXPECT(v == -10000 || v == 0 || v == 1 || v == 2, "sound command code", i, v, soundBefore[i]);
        }
    }
    for (int i : lampPanel) {
        if (panel[i] != panelBefore[i])
            EXPECT(panel[i] == 0 || panel[i] == 1, "lamp value", i, panel[i], panelBefore[i]);
    }
    if (panel[71] != panelBefore[71]) EXPECT(panel[71] >= 0 && panel[71] <= 2, "panel 71 value", 71, panel[71], 0);
    EXPECT(panel[19] <= cab.barFullNumber, "limit bar above a full bar", 19, panel[19], cab.barFullNumber);

    EXPECT(sound[8] == (h.frames == 0 ? 0 : 2), "sound 8", 8, sound[8], h.frames);
    EXPECT(sound[20] != 1 || (h.events & key0Released) != 0, "confirmation sound without key 0 released", 20, sound[20],
           h.events);
    for (int e : oneShotSound) {
        if (!h.wasOne[e]) continue;
        if (sound[e] == 1) {
            EXPECT(mayStartAgain(e, h.events), "one-shot sound started in two frames in a row", e, h.events, 0);
        } else if (sound[e] == -10000) {
            EXPECT(mayStop(e, h.events), "one-shot sound stopped in the frame after its start", e, h.events, 0);
        } else {
            EXPECT(sound[e] == 2, "one-shot sound not 2 in the frame after its start", e, sound[e], 0);
        }
    }

    // A NaN here would keep the protections from braking for the rest of the run. The patterns
    // are looked at when Load came before the first frame, as every host calls it: frames
    // before it run with decelerations of 0, where a target at an infinite distance gives
    // 0 x infinity, and a target at a NaN distance later keeps that pattern from being
    // recomputed. The last value tells whether the host sent only finite values since
    // Initialize.
    const bool finite = h.finiteSinceInitialize;
    EXPECT(std::isfinite(basics.odometer), "odometer is not finite", 0, basics.odometer, finite);
    if (h.loaded) {
        EXPECT(!std::isnan(ps.psPatternKmh), "Ps pattern is NaN", 0, ps.psPatternKmh, finite);
        EXPECT(!std::isnan(p.pPatternKmh), "P pattern is NaN", 0, p.pPatternKmh, finite);
        EXPECT(!std::isnan(p.pStopBrakeKmh), "P stop pattern is NaN", 0, p.pStopBrakeKmh, finite);
    }
}

void frame(Host& h, int32_t time, float speed) {
    for (int e : oneShotSound) {
        h.wasOne[e] = h.sound[e] == 1;
        if (h.wasOne[e]) h.sound[e] = acknowledged;
    }
    int32_t panelBefore[panelSize];
    int32_t soundBefore[soundSize];
    std::memcpy(panelBefore, h.panel.get(), sizeof panelBefore);
    std::memcpy(soundBefore, h.sound.get(), sizeof soundBefore);

    VehicleStateRecord state;
    std::memset(&state, 0xA5, sizeof state);  // fields the module does not read
    state.speed = speed;
    state.time = time;
    h.time = time;
    h.speed = speed;
    if (!std::isfinite(speed)) h.finiteSinceInitialize = false;
    if (trace)
        std::fprintf(stderr, "Elapse time=%d speed=%a (%g)\n", time, static_cast<double>(speed),
                     static_cast<double>(speed));

    const HandleCommand c = Elapse(state, h.panel.get(), h.sound.get());
    if (trace)
        std::fprintf(stderr, "  -> brake %d power %d reverser %d aux %d\n", c.brake, c.power, c.reverser, c.auxCommand);
    checkFrame(h, c, panelBefore, soundBefore);
    ++h.frames;
    h.events = 0;
}

// A clock value: mostly forward by a frame's length, sometimes a long gap, no change, a jump
// back, an end of the 32-bit range or any value.
int32_t pickTime(Host& h) {
    const uint8_t mode = h.in.u8();
    const uint32_t arg = h.in.u32();
    const uint32_t now = static_cast<uint32_t>(h.time);
    switch (mode % 8) {
        case 0: return static_cast<int32_t>(now + arg % 101);
        case 1: return static_cast<int32_t>(now + arg % 6001);
        case 2: return static_cast<int32_t>(now + arg % 70001);
        case 3: return h.time;
        case 4: return static_cast<int32_t>(now - arg % 100001);
        case 5: {
            constexpr int32_t table[] = {INT32_MAX,       INT32_MIN,       0,     -1,   1,
                                         INT32_MAX - 100, INT32_MIN + 100, 65000, 60000};
            return table[arg % std::size(table)];
        }
        case 6: return static_cast<int32_t>(arg);
        default: return static_cast<int32_t>(now + 20);
    }
}

// A speed: mostly one a train runs at (forward or back), sometimes a boundary, an extreme or
// not a number at all.
float pickSpeed(Host& h) {
    const uint8_t mode = h.in.u8();
    const uint32_t arg = h.in.u32();
    switch (mode % 8) {
        case 0:
        case 1: return static_cast<float>(static_cast<int32_t>(arg % 2001) - 200) / 10.0f;
        case 2: return h.speed;
        case 3: return h.speed + static_cast<float>(static_cast<int32_t>(arg % 101) - 50) / 10.0f;
        case 4: return static_cast<float>(static_cast<int32_t>(arg % 4001) - 2000) / 100.0f;
        case 5: return specialFloats[arg % std::size(specialFloats)];
        case 6: return std::bit_cast<float>(arg);
        default: return 0.0f;
    }
}

float pickDistance(ByteReader& in) {
    const uint8_t mode = in.u8();
    const uint32_t arg = in.u32();
    switch (mode % 5) {
        case 0:
        case 1: return static_cast<float>(arg % 3001) / 2.0f;
        case 2: return static_cast<float>(static_cast<int32_t>(arg % 201) - 100);
        case 3: return specialFloats[arg % std::size(specialFloats)];
        default: return std::bit_cast<float>(arg);
    }
}

// An optional value: small numbers, frequency codes, P limit encodings D x 1000 + V,
// multiples of 100, extremes, any value.
int32_t pickOptional(ByteReader& in) {
    const uint8_t mode = in.u8();
    const uint32_t arg = in.u32();
    switch (mode % 6) {
        case 0: return static_cast<int32_t>(arg % 136) - 5;
        case 1: {
            constexpr int32_t codes[] = {80, 85, 90, 95, 103, 108, 30, 50, 9, 0};
            return codes[arg % std::size(codes)];
        }
        case 2: return static_cast<int32_t>(arg % 1001) * 1000 + static_cast<int32_t>(arg / 1001 % 201);
        case 3: return static_cast<int32_t>(arg % 301) * 100;
        case 4: {
            constexpr int32_t table[] = {INT32_MIN, INT32_MAX, -1,    -80, 10000, 10001,
                                         20100,     20101,     20000, 150, 1000,  999};
            return table[arg % std::size(table)];
        }
        default: return static_cast<int32_t>(arg);
    }
}

void beacon(Host& h) {
    ByteReader& in = h.in;
    BeaconRecord b;
    b.type = in.pickInt({0,  1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 25, 50, 55, 60, 61, 64, 70, 2,  21, 65, 71, -1});
    b.signal = in.pickInt({0, 0, 1, 2, -1});
    b.distance = pickDistance(in);
    b.optional = pickOptional(in);
    if (!std::isfinite(b.distance)) h.finiteSinceInitialize = false;
    if (trace) {
        std::fprintf(stderr, "SetBeaconData type=%d signal=%d distance=%a optional=%d\n", b.type, b.signal,
                     static_cast<double>(b.distance), b.optional);
    }
    SetBeaconData(b);
}

int32_t pickNotch(Host& h) {
    return h.in.pickInt({0, 1, 2, 3, 4, 5, h.brakeNotches, h.emergencyNotch, sub32(h.emergencyNotch, 1), h.checkNotch,
                         sub32(h.checkNotch, 1), -1, INT32_MAX, INT32_MIN});
}

int32_t pickKey(ByteReader& in) { return in.pickInt({0, 1, 2, 3, 4, 0, 3, 5, -1, 255, INT32_MIN}); }

// Another component sharing the arrays writes the status word, a panel input or a status flag,
// or any element the module does not own.
void outside(Host& h) {
    ByteReader& in = h.in;
    const int count = 1 + in.u8() % 3;
    for (int n = 0; n < count; ++n) {
        const uint8_t target = in.u8();
        const uint8_t mode = in.u8();
        const uint32_t arg = in.u32();
        int32_t value = static_cast<int32_t>(arg);
        if (mode % 3 == 0) {
            // A status word made of digits 0 to 2.
            value = 0;
            for (int digit = 0; digit < 7; ++digit) value = value * 10 + static_cast<int32_t>((arg >> (2 * digit)) % 3);
        } else if (mode % 3 == 1) {
            constexpr int32_t table[] = {0, 1, 2, -1, 655, 10, 1000000, 2000000, 10000, 100};
            value = table[arg % std::size(table)];
        }
        const size_t which = target % (std::size(outsidePanel) + 2);
        if (which < std::size(outsidePanel)) {
            h.panel[outsidePanel[which]] = value;
        } else if (which == std::size(outsidePanel)) {
            h.sound[outsideSound[0]] = value;
        } else {
            const int i = in.u8() % (panelSize + soundSize);
            if (i < panelSize) {
                if (!contains(writtenPanel, i)) h.panel[i] = value;
            } else if (!contains(writtenSound, i - panelSize)) {
                h.sound[i - panelSize] = value;
            }
        }
        if (trace) std::fprintf(stderr, "outside which=%zu value=%d\n", which, value);
    }
}

void chooseSettings(ByteReader& in) {
    SettingsRecord& s = settings;
    s.SnEnabled = in.pickInt({0, 1, 2, -1});
    s.PEnabled = in.pickInt({0, 1, 2, 3});
    s.PsEnabled = in.pickInt({1, 0, 2});
    s.EBEnabled = in.pickInt({0, 1, 2});
    s.LogEnabled = in.pickInt({0, -1});
    s.PsMaxspeed = in.pickInt({120, 80, 160, 0, -5, 65, INT32_MAX, INT32_MIN});
    s.Speedmeter = in.pickInt({65, 0, -1, 130, 10, INT32_MAX, INT32_MIN});
    s.Psdecelerate = in.pickDouble({2.6, 0.0, -1.0, 1.0, 1.2, 3.5, 1e-9, 1e300, std::numeric_limits<double>::max(),
                                    4.9e-324, doubleNaN, doubleInf, -doubleInf});
    s.Pdecelerate = in.pickDouble({2.4, 0.0, -1.0, 1.0, 1.2, 3.5, 1e-9, 1e300, std::numeric_limits<double>::max(),
                                   4.9e-324, doubleNaN, doubleInf, -doubleInf});
    s.BarFullGauge = in.pickDouble({140.0, 100.0, 0.0, -1.0, 1e-300, 1e300, doubleNaN, doubleInf});
    s.BarFullNumber = in.pickInt({60, 30, 0, -1, INT32_MAX, INT32_MIN});
    s.SnSpeedTimer = in.pickInt({550, 0, -1, 100000, INT32_MAX, INT32_MIN});
    s.DIR = in.pickInt({0, 1});
    s.Margin = in.pickInt({10, 0, -1, 1000, INT32_MAX, INT32_MIN});
    s.ATCdisplay = in.pickInt({0, 1, -1});
    s.West = in.pickInt({0, 1, 2, 3});
    if (trace) {
        std::fprintf(stderr,
                     "settings Sn=%d P=%d Ps=%d EB=%d PsMaxspeed=%d Speedmeter=%d Psdecelerate=%a Pdecelerate=%a "
                     "BarFullGauge=%a BarFullNumber=%d SnSpeedTimer=%d DIR=%d Margin=%d ATCdisplay=%d West=%d\n",
                     s.SnEnabled, s.PEnabled, s.PsEnabled, s.EBEnabled, s.PsMaxspeed, s.Speedmeter, s.Psdecelerate,
                     s.Pdecelerate, s.BarFullGauge, s.BarFullNumber, s.SnSpeedTimer, s.DIR, s.Margin, s.ATCdisplay,
                     s.West);
    }
}

void nextFrame(Host& h, int32_t time, float speed, long& budget) {
    frame(h, time, speed);
    --budget;
}

void run(ByteReader& in) {
    // A freshly loaded module with no INI file anywhere, then the settings an INI could hold.
    resetModuleState();
    staticStartup();
    chooseSettings(in);
    if (recording) settings.Record = 1;

    Host h(in);
    for (int i = 0; i < panelSize; ++i) h.panel[i] = 0;
    for (int i = 0; i < soundSize; ++i) h.sound[i] = 0;

    long budget = 20000;  // frames per input, so that one input stays quick
    for (int op = 0; op < 4000 && !in.empty() && budget > 0; ++op) {
        switch (in.u8() % 20) {
            case 0:
            case 19: {
                const int32_t time = pickTime(h);
                nextFrame(h, time, pickSpeed(h), budget);
                break;
            }
            case 1: {
                // A steady run: many frames at one speed and frame length.
                const int count = 1 + in.u16() % 400;
                const uint32_t step = in.u8() % 201;
                const float speed = pickSpeed(h);
                for (int n = 0; n < count && budget > 0; ++n) {
                    nextFrame(h, static_cast<int32_t>(static_cast<uint32_t>(h.time) + step), speed, budget);
                }
                break;
            }
            case 2: {
                // Drive a distance (tenths of a metre) at a speed in a few frames: how coils are
                // spaced along the line.
                const int kmh = std::max(1, static_cast<int>(in.u8()));
                const double metres = in.u16() / 10.0;
                const int count = 1 + in.u8() % 16;
                const uint32_t step = static_cast<uint32_t>(std::lround(metres * 3600.0 / kmh / count));
                for (int n = 0; n < count && budget > 0; ++n) {
                    nextFrame(h, static_cast<int32_t>(static_cast<uint32_t>(h.time) + step), static_cast<float>(kmh),
                              budget);
                }
                break;
            }
            case 3: beacon(h); break;
            case 4:
                h.brakeNotch = pickNotch(h);
                if (trace) std::fprintf(stderr, "SetBrake %d\n", h.brakeNotch);
                SetBrake(h.brakeNotch);
                break;
            case 5:
                h.powerNotch = pickNotch(h);
                if (trace) std::fprintf(stderr, "SetPower %d\n", h.powerNotch);
                SetPower(h.powerNotch);
                break;
            case 6:
                h.reverser = in.pickInt({1, 0, -1, 2, INT32_MIN});
                if (trace) std::fprintf(stderr, "SetReverser %d\n", h.reverser);
                SetReverser(h.reverser);
                break;
            case 7: {
                const int32_t key = pickKey(in);
                if (trace) std::fprintf(stderr, "KeyDown %d\n", key);
                if (key == 3) h.events |= key3Pressed;
                KeyDown(key);
                break;
            }
            case 8: {
                const int32_t key = pickKey(in);
                if (trace) std::fprintf(stderr, "KeyUp %d\n", key);
                if (key == 0) h.events |= key0Released;
                KeyUp(key);
                break;
            }
            case 9:
                if (trace) std::fprintf(stderr, "HornBlow\n");
                HornBlow(in.i32());
                break;
            case 10:
                if (trace) std::fprintf(stderr, "DoorOpen\n");
                DoorOpen();
                break;
            case 11:
                if (trace) std::fprintf(stderr, "DoorClose\n");
                DoorClose();
                break;
            case 12:
                SetSignal(in.i32());
                EXPECT(GetPluginVersion() == 131072, "plugin version", 0, GetPluginVersion(), 131072);
                break;
            case 13:
                if (trace) std::fprintf(stderr, "Initialize\n");
                Initialize(in.i32());
                h.events |= initializeCalled;
                h.finiteSinceInitialize = true;
                break;
            case 14:
                if (trace) std::fprintf(stderr, "Load\n");
                Load();
                h.loaded = h.loaded || h.frames == 0;
                break;
            case 15: {
                VehicleSpecRecord spec;
                std::memset(&spec, 0x5A, sizeof spec);  // fields the module does not read
                spec.brakeNotches = in.pickInt({8, 4, 7, 1, 0, -1, -2, INT32_MAX, INT32_MIN});
                spec.checkNotch = in.pickInt({1, 2, 4, 0, 8, 9, -1, INT32_MAX, INT32_MIN});
                h.brakeNotches = spec.brakeNotches;
                h.emergencyNotch = add32(spec.brakeNotches, 1);
                h.checkNotch = spec.checkNotch;
                if (trace) std::fprintf(stderr, "SetVehicleSpec %d %d\n", spec.brakeNotches, spec.checkNotch);
                SetVehicleSpec(spec);
                break;
            }
            case 16: outside(h); break;
            case 17:
                // Dispose at an odd moment writes ./ATS.INI in the fuzzer's private folder; it is
                // removed at once so that the next input starts without it.
                if (trace) std::fprintf(stderr, "Dispose\n");
                Dispose();
                std::remove("ATS.INI");
                break;
            default:
                // The driver's usual reset after a protection stop: standstill, emergency notch, key 3.
                if (trace)
                    std::fprintf(stderr, "reset: SetBrake %d, SetPower 0, Elapse at 0 km/h, KeyDown 3\n",
                                 h.emergencyNotch);
                h.brakeNotch = h.emergencyNotch;
                h.powerNotch = 0;
                SetBrake(h.brakeNotch);
                SetPower(0);
                nextFrame(h, static_cast<int32_t>(static_cast<uint32_t>(h.time) + 20), 0.0f, budget);
                h.events |= key3Pressed;
                KeyDown(3);
                break;
        }
    }
    // The input ends as a host that unloads the module: a recording still running is closed.
    record::abandon();
}

}  // namespace
}  // namespace corvane::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    corvane::fuzzing::trace = std::getenv("CORVANE_FUZZ_TRACE") != nullptr;
    corvane::fuzzing::recording = std::getenv("CORVANE_FUZZ_RECORD") != nullptr;
    // No ./ATS.INI is read there, and Dispose writes there.
    corvane::fuzzing::enterPrivateFolder("corvane-events-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvane::fuzzing::ByteReader in(data, size);
    corvane::fuzzing::run(in);
    return 0;
}
