// The records the module's view points to, whole, and the one number that tells a reader
// whether it was built from the same records as the module.
#pragma once

#include <cstdint>

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/driver_controls.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "plugin/module_view.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

// The sizes of the records the view points to, folded into one number: a reader built from
// other sources of these records finds another number and leaves the view alone.
constexpr std::uint32_t moduleViewLayout() {
    constexpr std::uint32_t sizes[] = {sizeof(Basics),  sizeof(DriverControls), sizeof(StatusFlags),
                                       sizeof(PsState), sizeof(PState),         sizeof(SnState),
                                       sizeof(EbState), sizeof(CabState),       sizeof(void*)};
    std::uint32_t folded = 2166136261u;
    for (std::uint32_t s : sizes) folded = (folded ^ s) * 16777619u;
    return folded;
}

}  // namespace corvane
