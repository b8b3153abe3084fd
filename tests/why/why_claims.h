// The claims of the event log's "why:" and "->" lines, read with a grammar of their own and
// checked against the module's state records before and after the call each line explains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/driver_controls.h"
#include "core/records.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane::why {

// The module's records, copied whole.
struct Snapshot {
    Basics b;
    DriverControls c;
    StatusFlags f;
    PsState ps;
    PState p;
    SnState sn;
    EbState eb;
    CabState cab;
};

Snapshot snapshot();

// One call to the module and the records on both sides of it.
struct Call {
    std::string entry;  // "Elapse", "SetBeaconData", "KeyDown", ...
    int32_t arg = 0;    // a key, a notch, Initialize's mode
    BeaconRecord beacon{};
    float speed = 0.0f;  // a frame's signed speed
    int32_t timeMs = 0;
    Snapshot before{}, after{};
    size_t offset = 0;  // where the log stood when the call began
};

struct Verdict {
    std::string line;
    std::string problem;  // empty: every claim holds
};

// Every "why:" and "->" line of LOG (an event log whose bytes up to CALLS[k].offset were
// written before call k), and what is false in it; plus a verdict for each decision a call
// changed without a line saying so.
std::vector<Verdict> checkLog(const std::string& log, const std::vector<Call>& calls);

}  // namespace corvane::why
