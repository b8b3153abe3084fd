// The status interface shared with other components of the cab: a decimal status word in
// sound element 24 and a few panel elements are read back every frame and give the status
// flags and the status speed limit; the flags may be mirrored to the panel.
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/basics.h"
#include "core/cab_elements.h"
#include "core/status_flags.h"

namespace corvane {

namespace {
using E = PanelElement;
}  // namespace

bool statusInputsQuiet(const int32_t* panel, const int32_t* sound) {
    return (panel[E::statusFlag52] | panel[E::statusFlag53] | panel[E::statusFlag54] | panel[E::statusFlag57] |
            panel[E::statusFlag58] | panel[E::statusFlag59] | panel[E::sound23Limit61] | panel[E::sound23Limit62] |
            panel[E::statusLimit67] | panel[E::statusFlag70] | panel[E::statusFlag71] |
            sound[SoundElement::statusWord]) == 0;
}

double readStatusInterface(int32_t* panel, const int32_t* sound) {
    // Panel 60 counts only under flag 59, and sound 23 only with panel 61 or 62.
    if (!statusInputsQuiet(panel, sound)) [[unlikely]]
        return readStatusInterfaceInFull(panel, sound);
    statusFlags = StatusFlags{};
    return basics.maxSpeedCapKmh;
}

// Out of line, so that the quiet test keeps none of the elements it reads for the full reading;
// compiled for size, as it runs only while a status input is set.
[[gnu::noinline, gnu::cold]] double readStatusInterfaceInFull(int32_t* panel, const int32_t* sound) {
    const StatusReadBack read = readStatusElements(panel);
    deriveStatusFlags(sound[SoundElement::statusWord], read);
    const double limitKmh = statusLimitKmh(panel, sound, read);
    mirrorStatusFlags(panel);
    return limitKmh;
}

StatusReadBack readStatusElements(const int32_t* panel) {
    return {panel[E::statusFlag52], panel[E::statusFlag53], panel[E::statusFlag54], panel[E::statusFlag57],
            panel[E::statusFlag58], panel[E::statusFlag59], panel[E::statusFlag70], panel[E::statusFlag71]};
}

int32_t statusDigit(int32_t word, int position) {
    if (word <= 0) return 0;
    for (int i = 0; i < position; ++i) word /= 10;
    return word % 10;
}

void deriveStatusFlags(int32_t statusWord, const StatusReadBack& read) {
    auto digitSet = [statusWord](int position) { return statusDigit(statusWord, position) > 0; };
    statusFlags.atcFlag52 = digitSet(0) || read.panel52 > 0;
    statusFlags.atcFlag53 = digitSet(1) || read.panel53 > 0 || read.panel59 > 0;
    statusFlags.atcFlag54 = read.panel71 == 2 && read.panel54 > 0;
    statusFlags.atcFlag59 = digitSet(4);

    // Two pairs of flags of which at most one is set, the first taking precedence.
    const bool flag70 = digitSet(5) || read.panel70 > 0;
    const bool flag71 = !flag70 && (statusDigit(statusWord, 6) == 1 || read.panel71 == 1);
    statusFlags.atcFlag70 = flag70;
    statusFlags.atcFlag71 = flag71;

    const bool flag57 = digitSet(2) || read.panel57 > 0;
    const bool flag58 = !flag57 && (digitSet(3) || read.panel58 > 0);
    statusFlags.atcFlag57 = flag57;
    statusFlags.atcFlag58 = flag58;
}

double statusLimitKmh(const int32_t* panel, const int32_t* sound, const StatusReadBack& read) {
    double limit = basics.maxSpeedCapKmh;  // PsMaxspeed
    if (statusFlags.atcFlag59 != 0 && cab.atcDisplay < 0) limit = panel[E::statusLimitTenths] * 0.1;
    // Sound element 23 holds what the module itself may have written to it in this frame.
    const int32_t& sound23 = sound[SoundElement::pChimeB];
    const bool sound23Lowers = limit > sound23 && (panel[E::sound23Limit61] != 0 || panel[E::sound23Limit62] != 0);
    if (sound23Lowers && statusFlags.atcFlag59 == 0) limit = sound23;
    const int32_t& limit67 = panel[E::statusLimit67];
    if (limit > limit67 && (read.panel59 != 0 || limit67 > 0)) limit = limit67;
    return limit;
}

void mirrorStatusFlags(int32_t* panel) {
    if (cab.atcDisplay == 0) return;
    panel[E::statusFlag52] = statusFlags.atcFlag52;
    panel[E::statusFlag53] = statusFlags.atcFlag53;
    panel[E::statusFlag54] = statusFlags.atcFlag54;
    panel[E::statusFlag57] = statusFlags.atcFlag57;
    panel[E::statusFlag58] = statusFlags.atcFlag58;
    panel[E::statusFlag59] = statusFlags.atcFlag59;
    panel[E::statusFlag70] = statusFlags.atcFlag70;
    panel[E::statusFlag71] = statusFlags.atcFlag54 != 0 ? 2 : statusFlags.atcFlag71;
}

}  // namespace corvane
