// The panel and sound elements that are plain copies of a system's lamp or sound variable,
// as tables of (element, variable, group). A group is written as a whole, at its place in the
// output phase and only while its condition holds.
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/basics.h"
#include "core/cab_elements.h"
#include "core/sound_command.h"
#include "core/sse2.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

namespace {

enum class Group : uint8_t {
    sn,      // every frame
    eb,      // ebEnabled equals 1
    pChime,  // P sounds sent with west behaviour
    pBell,   // P sounds sent without west behaviour, or with West 1
    ps,      // psEnabled is not 0
};

struct Link {
    int16_t element;
    const int32_t* variable;
    Group group;
};

using E = PanelElement;
using S = SoundElement;

constexpr Link panelLinks[] = {
    {E::snNormalLamp, &sn.snNormalLamp, Group::sn},
    {E::snAlarmLamp, &sn.snAlarmLamp, Group::sn},
    {E::ebLamp, &eb.ebLamp, Group::eb},
    {E::psOn1Lamp, &ps.psOn1, Group::ps},
    {E::psOn2Lamp, &ps.psOn2, Group::ps},
    {E::psPatternLamp, &ps.psPatternActive, Group::ps},
    {E::psApproachWarnLamp, &ps.psApproachWarn, Group::ps},
    {E::psBrakeLamp, &ps.psBrake, Group::ps},
};

// In the order the elements are written within each group.
constexpr Link soundLinks[] = {
    {S::snAlarmBell, &sn.snAlarmSound, Group::sn},
    {S::snResetWaitSound, &sn.snResetWaitSound, Group::sn},
    {S::startUpSound, &cab.sound8Command, Group::sn},
    {S::snConfirmChime, &sn.snConfirmSound, Group::sn},
    {S::snToneA, &sn.snToneASound, Group::sn},
    {S::snToneB, &sn.snToneBSound, Group::sn},
    {S::ebAlarm, &eb.ebSound, Group::eb},
    {S::pChimeA, &p.pChimeASound, Group::pChime},
    {S::pChimeB, &p.pChimeBSound, Group::pChime},
    {S::pBell, &p.pBellSound, Group::pBell},
    {S::pEmergencyAlarm, &p.pEmergencySound, Group::pBell},
    {S::pOverrideWarning, &p.pOverrideSound, Group::pBell},
    {S::psPatternChime, &ps.psPatternSound, Group::ps},
    {S::psWarnChime, &ps.psWarnSound, Group::ps},
    {S::psClearChime, &ps.psClearSound, Group::ps},
    {S::psBrakeSound, &ps.psBrakeSound, Group::ps},
};

// The links of a group lie together in each table, so a group is one run of links, found
// once when the module is built rather than searched for in every frame.
struct Run {
    size_t first, end;
};

template <size_t N>
constexpr Run runOf(const Link (&links)[N], Group group) {
    Run run{N, N};
    for (size_t i = 0; i < N; ++i) {
        if (links[i].group != group) continue;
        if (run.first == N) run.first = i;
        run.end = i + 1;
    }
    return run;
}

template <size_t N>
constexpr bool groupsLieTogether(const Link (&links)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const Run run = runOf(links, links[i].group);
        for (size_t j = run.first; j < run.end; ++j) {
            if (links[j].group != links[i].group) return false;
        }
    }
    return true;
}
static_assert(groupsLieTogether(panelLinks) && groupsLieTogether(soundLinks));

// The started sounds are one bit per element.
constexpr bool elementsFitTheStartedBits() {
    for (const Link& link : soundLinks) {
        if (link.element < 0 || link.element >= 32) return false;
    }
    return true;
}
static_assert(elementsFitTheStartedBits());

// Expanded when the module is built into loads and stores with each element and variable as
// constants: no table is read in the frame. Every variable is read before the first element is
// written: the host's arrays are the host's own memory, but for all the compiler knows a store
// to them might change the module's state, which would keep it from moving neighbouring
// variables to neighbouring elements as one block. Returns the values written.
template <const auto& links, size_t first, size_t... i>
std::array<int32_t, sizeof...(i)> copyLinks(int32_t* array, std::index_sequence<i...>) {
    const std::array<int32_t, sizeof...(i)> values{*links[first + i].variable...};
    ((array[links[first + i].element] = values[i]), ...);
    return values;
}

template <const auto& links, Group group>
auto copyRun(int32_t* array) {
    constexpr Run run = runOf(links, group);
    return copyLinks<links, run.first>(array, std::make_index_sequence<run.end - run.first>());
}

// True when the run of sound links from FIRST holds N links to consecutive elements.
constexpr bool consecutiveElements(size_t first, size_t n) {
    for (size_t i = 1; i < n; ++i) {
        if (soundLinks[first + i].element != soundLinks[first].element + static_cast<int>(i)) return false;
    }
    return true;
}

// The elements of a run of sound links that were written as "once", as bits for the next
// frame's settleStartedSounds. Four to consecutive elements (the Ps sounds) take one compare
// of all four and their signs as the bits.
template <size_t first, size_t n, size_t... i>
uint32_t startedOf(const std::array<int32_t, n>& commands, std::index_sequence<i...>) {
#ifdef CORVANE_HAS_SSE2
    if constexpr (n == 4 && consecutiveElements(first, n)) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(commands.data()));
        const __m128i once = _mm_cmpeq_epi32(values, _mm_set1_epi32(SoundCommand::once));
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(once))) << soundLinks[first].element;
    }
#endif
    return ((static_cast<uint32_t>(commands[i] == SoundCommand::once) << soundLinks[first + i].element) | ...);
}

// The group's sounds; returns the elements started.
template <Group group>
uint32_t copySounds(int32_t* sound) {
    constexpr Run run = runOf(soundLinks, group);
    constexpr size_t n = run.end - run.first;
    return startedOf<run.first>(copyRun<soundLinks, group>(sound), std::make_index_sequence<n>());
}

template <Group group>
uint32_t copyGroup(int32_t* panel, int32_t* sound) {
    copyRun<panelLinks, group>(panel);
    return copySounds<group>(sound);
}

// Every sound element started ("once") in the last frame becomes "unchanged", before the
// groups are written: a group whose condition no longer holds would otherwise leave the start
// in the host's array, and a host starts the sound again for every "once" it reads.
void settleStartedSounds(int32_t* sound) {
    for (uint32_t started = cab.soundsStarted; started != 0; started &= started - 1) {
        sound[std::countr_zero(started)] = SoundCommand::unchanged;
    }
}

// The Sn group is written in every frame, after the settling, so a start of its own is
// overwritten by its own group in the next frame whatever it was: it needs no note.
void writeSnElements(int32_t* panel, int32_t* sound) {
    copyRun<panelLinks, Group::sn>(panel);
    copyRun<soundLinks, Group::sn>(sound);
}

uint32_t writeEbElements(int32_t* panel, int32_t* sound) {
    return basics.ebEnabled == 1 ? copyGroup<Group::eb>(panel, sound) : 0u;
}

// Panel 2-6 and sounds 2, 23, 4, 6, 7, adding the elements started to STARTED. True when the
// status flag holds P reset: its lamps are dark then, its sounds not written.
bool writePElements(int32_t* panel, int32_t* sound, uint32_t& started) {
    if (basics.pEnabled == 0) return false;
    // atcFlag53 is still the previous frame's here: the flags are derived later in the phase.
    if (statusFlags.atcFlag53 != 0) {
        static_assert(E::pActiveLamp - E::pInServiceLamp == 4, "the five P lamps lie together");
        for (int element = E::pInServiceLamp; element <= E::pActiveLamp; ++element) panel[element] = 0;
        // The flag also drops the P demand (in the frame); this frame's command is already formed.
        return true;
    }
    panel[E::pInServiceLamp] = 1;
    panel[E::pApproachLamp] = p.pApproachOn;
    panel[E::pOverrideLamp] = p.pOverrideOn;
    panel[E::pBrakeLamp] = p.pBrake != 0 ? 1 : 0;
    panel[E::pActiveLamp] = p.pActive;
    const int32_t west = p.pWest;
    const bool westChimeOnly = west == 2 && p.pWestOn != 0;
    if (west == 1 || westChimeOnly) started |= copySounds<Group::pChime>(sound);
    if (!westChimeOnly) started |= copySounds<Group::pBell>(sound);
    return false;
}

uint32_t writePsElements(int32_t* panel, int32_t* sound) {
    return basics.psEnabled != 0 ? copyGroup<Group::ps>(panel, sound) : 0u;
}

}  // namespace

bool writeSystemElements(int32_t* panel, int32_t* sound) {
    settleStartedSounds(sound);
    writeSnElements(panel, sound);
    // The started elements are gathered in a local and stored once: a store to the host's
    // arrays might alias the module's state, which would be read back after every element.
    uint32_t started = writeEbElements(panel, sound);
    const bool pHeldReset = writePElements(panel, sound, started);
    started |= writePsElements(panel, sound);
    cab.soundsStarted = started;
    return pHeldReset;
}

}  // namespace corvane
