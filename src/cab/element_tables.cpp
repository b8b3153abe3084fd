// The panel and sound elements that are plain copies of a system's lamp or sound variable,
// as tables of (element, variable, group). A group is written as a whole, at its place in the
// output phase and only while its condition holds.
#include <bit>
#include <cstddef>
#include <utility>

#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/basics.h"
#include "core/cab_elements.h"
#include "core/sound_command.h"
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

// Expanded when the module is built into one load and one store per link, each with its
// element and variable as constants: no table is read in the frame.
template <const auto& links, size_t first, size_t... i>
void copyLinks(int32_t* array, std::index_sequence<i...>) {
    ((array[links[first + i].element] = *links[first + i].variable), ...);
}

template <const auto& links, Group group>
void copyRun(int32_t* array) {
    constexpr Run run = runOf(links, group);
    copyLinks<links, run.first>(array, std::make_index_sequence<run.end - run.first>());
}

// A sound link as copyLinks writes it; a sound written as "once" is noted for the next
// frame's settleStartedSounds.
template <size_t index>
uint32_t copySound(int32_t* sound) {
    const int32_t command = *soundLinks[index].variable;
    sound[soundLinks[index].element] = command;
    return command == SoundCommand::once ? 1u << soundLinks[index].element : 0u;
}

template <size_t first, size_t... i>
void copySoundLinks(int32_t* sound, std::index_sequence<i...>) {
    uint32_t started = 0;
    ((started |= copySound<first + i>(sound)), ...);
    cab.soundsStarted |= started;
}

template <Group group>
void copySounds(int32_t* sound) {
    constexpr Run run = runOf(soundLinks, group);
    copySoundLinks<run.first>(sound, std::make_index_sequence<run.end - run.first>());
}

template <Group group>
void copyGroup(int32_t* panel, int32_t* sound) {
    copyRun<panelLinks, group>(panel);
    copySounds<group>(sound);
}

}  // namespace

void settleStartedSounds(int32_t* sound) {
    for (uint32_t started = cab.soundsStarted; started != 0; started &= started - 1) {
        sound[std::countr_zero(started)] = SoundCommand::unchanged;
    }
    cab.soundsStarted = 0;
}

void writeSnElements(int32_t* panel, int32_t* sound) { copyGroup<Group::sn>(panel, sound); }

void writeEbElements(int32_t* panel, int32_t* sound) {
    if (basics.ebEnabled == 1) copyGroup<Group::eb>(panel, sound);
}

bool writePElements(int32_t* panel, int32_t* sound) {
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
    if (west == 1 || westChimeOnly) copySounds<Group::pChime>(sound);
    if (!westChimeOnly) copySounds<Group::pBell>(sound);
    return false;
}

void writePsElements(int32_t* panel, int32_t* sound) {
    if (basics.psEnabled != 0) copyGroup<Group::ps>(panel, sound);
}

}  // namespace corvane
