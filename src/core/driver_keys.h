// The driver's plug-in keys the module uses, by what each does here. The host numbers its
// plug-in keys; which keyboard key sends which number is the host's own setting.
#pragma once

#include <cstdint>

namespace corvane {

// X(name, key, words) for each key; WORDS is how the driver knows the key (corvane-sim's event
// log and chart name it so).
// clang-format off
#define CORVANE_DRIVER_KEYS(X)                                                                     \
    X(snConfirm, 0, "Sn confirm")       /* held, then released with the brake at the check notch */ \
    X(snReset, 1, "Sn reset")           /* after a confirmed alarm, and at the start of a run */    \
    X(ebActivity, 2, "EB activity")     /* the vigilance device's acknowledgement */                \
    X(reset, 3, "reset")                /* Ps, P and Sn after a protection stop, at a stand */      \
    X(pOverride, 4, "P override")       /* on and off */
// clang-format on

#define CORVANE_DRIVER_KEY_INDEX(name, key, words) static constexpr int32_t name = key;

struct DriverKey {
    CORVANE_DRIVER_KEYS(CORVANE_DRIVER_KEY_INDEX)
    static constexpr int32_t count = pOverride + 1;  // keys 0 to count - 1
};

#undef CORVANE_DRIVER_KEY_INDEX

}  // namespace corvane
