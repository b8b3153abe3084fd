// The panel and sound elements that are plain copies of a system's lamp or sound variable,
// as tables of (element, variable, group). A group is written as a whole, at its place in the
// output phase and only while its condition holds.
#include <bit>
#include <cstddef>
#include <utility>

#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/basics.h"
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

constexpr Link panelLinks[] = {
    {0, &sn.snNormalLamp, Group::sn},    {1, &sn.snAlarmLamp, Group::sn}, {10, &eb.ebLamp, Group::eb},
    {11, &ps.psOn1, Group::ps},          {12, &ps.psOn2, Group::ps},      {13, &ps.psPatternActive, Group::ps},
    {14, &ps.psApproachWarn, Group::ps}, {15, &ps.psBrake, Group::ps},
};

// In the order the elements are written within each group.
constexpr Link soundLinks[] = {
    {0, &sn.snAlarmSound, Group::sn},    {1, &sn.snResetWaitSound, Group::sn},  {8, &cab.sound8Command, Group::sn},
    {20, &sn.snConfirmSound, Group::sn}, {21, &sn.snToneASound, Group::sn},     {22, &sn.snToneBSound, Group::sn},
    {3, &eb.ebSound, Group::eb},         {2, &p.pChimeASound, Group::pChime},   {23, &p.pChimeBSound, Group::pChime},
    {4, &p.pBellSound, Group::pBell},    {6, &p.pEmergencySound, Group::pBell}, {7, &p.pOverrideSound, Group::pBell},
    {10, &ps.psPatternSound, Group::ps}, {11, &ps.psWarnSound, Group::ps},      {12, &ps.psClearSound, Group::ps},
    {13, &ps.psBrakeSound, Group::ps},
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
        for (int element = 2; element <= 6; ++element) panel[element] = 0;
        // The flag also drops the P demand (in the frame); this frame's command is already formed.
        return true;
    }
    panel[2] = 1;  // P in service
    panel[3] = p.pApproachOn;
    panel[4] = p.pOverrideOn;
    panel[5] = p.pBrake != 0 ? 1 : 0;
    panel[6] = p.pActive;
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
