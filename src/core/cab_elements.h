// The cab's panel and sound elements the module writes or reads, by their index in the host's
// arrays: the one place an index is written. The host's arrays are the cab's wiring, so an
// index never changes once a cab uses it.
#pragma once

#include <cstdint>

namespace corvane {

// X(name, index, words) for each panel element the module writes; WORDS is how a person reads
// the element (corvane-sim's event log names it so).
// clang-format off
#define CORVANE_PANEL_ELEMENTS(X)                                                                  \
    X(snNormalLamp, 0, "Sn normal lamp")              /* off while key 0 is held */                 \
    X(snAlarmLamp, 1, "Sn alarm lamp")                /* blinks in an Sn emergency */               \
    X(pInServiceLamp, 2, "P in-service lamp")                                                       \
    X(pApproachLamp, 3, "P pattern approach lamp")                                                  \
    X(pOverrideLamp, 4, "P override lamp")                                                          \
    X(pBrakeLamp, 5, "P brake lamp")                                                                \
    X(pActiveLamp, 6, "P active lamp")                /* a P zone or a limit held */                \
    X(ebLamp, 10, "EB lamp")                                                                        \
    X(psOn1Lamp, 11, "Ps supervising lamp 1")                                                       \
    X(psOn2Lamp, 12, "Ps supervising lamp 2")                                                       \
    X(psPatternLamp, 13, "Ps pattern lamp")                                                         \
    X(psApproachWarnLamp, 14, "Ps approach warning lamp")                                           \
    X(psBrakeLamp, 15, "Ps brake lamp")                                                             \
    X(speedBar, 18, "speed bar")                      /* BarFullNumber x speed / BarFullGauge */    \
    X(limitBar, 19, "limit bar")                      /* the governing limit on the same scale */   \
    X(statusFlag52, 52, "status flag 52")             /* the status flags, mirrored with */         \
    X(statusFlag53, 53, "status flag 53")             /* ATCdisplay not 0 and read back */          \
    X(statusFlag54, 54, "status flag 54")             /* every frame */                             \
    X(statusFlag57, 57, "status flag 57")                                                           \
    X(statusFlag58, 58, "status flag 58")                                                           \
    X(statusFlag59, 59, "status flag 59")                                                           \
    X(statusFlag70, 70, "status flag 70")                                                           \
    X(statusFlag71, 71, "status flag 71")

// X(name, index, words) for each sound element; the module writes every one but the status word,
// which another component of the cab writes and the module reads.
#define CORVANE_SOUND_ELEMENTS(X)                                                                  \
    X(snAlarmBell, 0, "Sn alarm bell")                                                              \
    X(snResetWaitSound, 1, "Sn awaiting-reset sound")                                               \
    X(pChimeA, 2, "P chime stroke A")                                                               \
    X(ebAlarm, 3, "EB alarm")                                                                       \
    X(pBell, 4, "P bell")                                                                           \
    X(pEmergencyAlarm, 6, "P emergency alarm")                                                      \
    X(pOverrideWarning, 7, "P override warning")                                                    \
    X(startUpSound, 8, "start-up sound 8")            /* started looping in the first frame */      \
    X(psPatternChime, 10, "Ps pattern chime")                                                       \
    X(psWarnChime, 11, "Ps warning chime")                                                          \
    X(psClearChime, 12, "Ps clear chime")                                                           \
    X(psBrakeSound, 13, "Ps brake sound")                                                           \
    X(snConfirmChime, 20, "Sn confirmation chime")                                                  \
    X(snToneA, 21, "Sn reset-wait tone A")                                                          \
    X(snToneB, 22, "Sn reset-wait tone B")                                                          \
    X(pChimeB, 23, "P chime stroke B")                /* also read: a status limit */               \
    X(statusWord, 24, "status word")                  /* decimal digits, one per status flag */
// clang-format on

#define CORVANE_ELEMENT_INDEX(name, index, words) static constexpr int name = index;

struct PanelElement {
    CORVANE_PANEL_ELEMENTS(CORVANE_ELEMENT_INDEX)
    // Read from other components of the cab, never written: the status limit's sources.
    static constexpr int statusLimitTenths = 60;  // km/h x 10, with flag 59 and ATCdisplay below 0
    static constexpr int sound23Limit61 = 61;     // not 0: sound 23 is a status limit (flag 59 clear)
    static constexpr int sound23Limit62 = 62;     // as 61
    static constexpr int statusLimit67 = 67;      // km/h, with panel 59 set or itself above 0
    // Every element the module writes or reads lies below this.
    static constexpr int used = statusFlag71 + 1;
};

struct SoundElement {
    CORVANE_SOUND_ELEMENTS(CORVANE_ELEMENT_INDEX)
    static constexpr int used = statusWord + 1;  // every element the module writes or reads lies below
};

#undef CORVANE_ELEMENT_INDEX

#define CORVANE_PANEL_BELOW_USED(name, index, words) static_assert((index) < PanelElement::used);
#define CORVANE_SOUND_BELOW_USED(name, index, words) static_assert((index) < SoundElement::used);
CORVANE_PANEL_ELEMENTS(CORVANE_PANEL_BELOW_USED)
CORVANE_SOUND_ELEMENTS(CORVANE_SOUND_BELOW_USED)
#undef CORVANE_PANEL_BELOW_USED
#undef CORVANE_SOUND_BELOW_USED

}  // namespace corvane
