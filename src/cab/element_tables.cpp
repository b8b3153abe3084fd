// The panel and sound elements that are plain copies of a system's lamp or sound variable,
// as tables of (element, variable, group). A group is written as a whole, at its place in the
// output phase and only while its condition holds.
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "plugin/basics.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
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
    {0, &sn.snNormalLamp, Group::sn},   {1, &sn.snAlarmLamp, Group::sn},
    {10, &eb.ebLamp, Group::eb},        {11, &ps.psOn1, Group::ps},
    {12, &ps.psOn2, Group::ps},         {13, &ps.psPatternActive, Group::ps},
    {14, &ps.psApproachWarn, Group::ps}, {15, &ps.psBrake, Group::ps},
};

// In the order the elements are written within each group.
constexpr Link soundLinks[] = {
    {0, &sn.snAlarmSound, Group::sn},
    {1, &sn.snResetWaitSound, Group::sn},
    {8, &cab.sound8Command, Group::sn},
    {20, &sn.snConfirmSound, Group::sn},
    {21, &sn.snToneASound, Group::sn},
    {22, &sn.snToneBSound, Group::sn},
    {3, &eb.ebSound, Group::eb},
    {2, &p.pChimeASound, Group::pChime},
    {23, &p.pChimeBSound, Group::pChime},
    {4, &p.pBellSound, Group::pBell},
    {6, &p.pEmergencySound, Group::pBell},
    {7, &p.pOverrideSound, Group::pBell},
    {10, &ps.psPatternSound, Group::ps},
    {11, &ps.psWarnSound, Group::ps},
    {12, &ps.psClearSound, Group::ps},
    {13, &ps.psBrakeSound, Group::ps},
};

template <size_t N>
void copyGroup(int32_t* array, const Link (&links)[N], Group group) {
    for (const Link& link : links) {
        if (link.group == group) array[link.element] = *link.variable;
    }
}

void copyGroup(int32_t* panel, int32_t* sound, Group group) {
    copyGroup(panel, panelLinks, group);
    copyGroup(sound, soundLinks, group);
}

}  // namespace

void writeSnElements(int32_t* panel, int32_t* sound) { copyGroup(panel, sound, Group::sn); }

void writeEbElements(int32_t* panel, int32_t* sound) {
    if (basics.ebEnabled == 1) copyGroup(panel, sound, Group::eb);
}

void writePElements(int32_t* panel, int32_t* sound) {
    if (basics.pEnabled == 0) return;
    // atcFlag53 is still the previous frame's here: the flags are derived later in the phase.
    const bool held = cab.atcFlag53 != 0;
    const int32_t lamps[] = {1, p.pApproachOn, p.pOverrideOn, p.pBrake != 0 ? 1 : 0, p.pActive};
    for (int i = 0; i < 5; ++i) panel[2 + i] = held ? 0 : lamps[i];
    if (held) {
        p.pBrake = 0;  // the flag drops the P demand; the command of this frame is already formed
        return;
    }
    const int32_t west = settings.West;
    const bool westChimeOnly = west == 2 && p.pWestOn != 0;
    if (west == 1 || westChimeOnly) copyGroup(sound, soundLinks, Group::pChime);
    if (!westChimeOnly) copyGroup(sound, soundLinks, Group::pBell);
}

void writePsElements(int32_t* panel, int32_t* sound) {
    if (basics.psEnabled != 0) copyGroup(panel, sound, Group::ps);
}

}  // namespace corvane
