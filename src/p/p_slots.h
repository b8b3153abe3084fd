// Helpers shared by the P beacons, curves and supervision: the slot pairs and West behaviour.
#pragma once

#include <cstdint>

#include "p/p_state.h"

namespace corvane {

// The two slots a limit beacon type (6 to 10) writes. pSlots[] is stored in governing order
// 6a, 6b, 7a, 8a, 9a, 10a, 7b, 8b, 9b, 10b.
struct PSlotPair {
    PLimitSlot& a;
    PLimitSlot& b;
};

inline PSlotPair pSlotPair(int32_t limitType) {
    if (limitType == 6) return {p.pSlots[0], p.pSlots[1]};
    return {p.pSlots[limitType - 5], p.pSlots[limitType - 1]};
}

// A slot whose position is 0 is empty.
inline bool pSlotOccupied(const PLimitSlot& slot) { return slot.positionM != 0.0; }

// West behaviour: always with West 1, with West 2 only once a beacon switched it on.
bool pWestApplies();

}  // namespace corvane
