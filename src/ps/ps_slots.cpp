// The eight speed-limit slots, in four groups of two: filled from the spacing between two
// frequency coils or by slot beacons carrying the speed, and released again.
#include "core/basics.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

namespace {

constexpr double slotAheadM = 555.0;  // no margin: a slot is a speed limit, not a stop

// The spacing between code 90 and the second coil gives the slot speed. Brackets run from
// fromM (included) to under toM; columns are groups 1 to 4 (second code 95, 85, 80, 90).
// Group 1's widest bracket leaves out 21 m itself, so code 95 at exactly 21 m finds none.
struct SpacingBracket {
    double fromM;
    double toM;
    int32_t kmh[4];
};

constexpr SpacingBracket spacingBrackets[] = {
    {21.0, 25.0, {35, 50, 45, 35}}, {17.0, 21.0, {45, 60, 55, 40}}, {13.5, 17.0, {50, 70, 65, 45}},
    {10.5, 13.5, {55, 80, 75, 50}}, {8.0, 10.5, {60, 90, 85, 55}},  {5.5, 8.0, {65, 100, 95, 60}},
    {3.0, 5.5, {70, 110, 105, 65}},
};

// The speed of the bracket, or 0 when the spacing falls in none.
int32_t bracketSpeed(int group, double d) {
    for (const SpacingBracket& b : spacingBrackets) {
        const bool lowerEdgeOpen = group == 1 && b.fromM == 21.0;
        const bool above = lowerEdgeOpen ? d > b.fromM : d >= b.fromM;
        if (above && d < b.toM) return b.kmh[group - 1];
    }
    return 0;
}

int firstSlotOf(int group) { return (group - 1) * 2; }

void placeSlot(int slot, int32_t kmh) {
    ps.psSlotTargetM[slot] = basics.odometer + slotAheadM;
    ps.psSlotKmh[slot] = kmh;
}

// A pending speed goes into the group's first free slot.
void placePending(int group) {
    const int first = firstSlotOf(group);
    for (int slot = first; slot < first + 2; ++slot) {
        if (ps.psSlotTargetM[slot] == 0.0 && ps.psPendingSlotKmh != 0) {
            placeSlot(slot, ps.psPendingSlotKmh);
            ps.psPendingSlotKmh = 0;
            return;
        }
    }
}

// The occupied slot whose target the train reaches first; the first slot when both are free.
int nearerSlot(int group) {
    const int first = firstSlotOf(group);
    const int second = first + 1;
    if (ps.psSlotTargetM[first] != 0.0 && !(ps.psSlotTargetM[second] < ps.psSlotTargetM[first])) return first;
    if (ps.psSlotTargetM[second] != 0.0) return second;
    return first;
}

// Is SLOT free for a type-15 beacon: unset, or more than the hold distance behind the train.
bool group1SlotFree(int slot) {
    return ps.psSlotTargetM[slot] == 0.0 || basics.odometer > ps.psSlotTargetM[slot] + psGroup1HoldM;
}

}  // namespace

void psFillGroup(int group) {
    const int32_t kmh = bracketSpeed(group, ps.psCodeDistanceM);
    if (kmh != 0) {
        ps.psPendingSlotKmh = kmh;
        psConsumeCode();
    }
    placePending(group);
}

void psReleaseInGroup(int group) {
    const int slot = nearerSlot(group);
    ps.psSlotTargetM[slot] = 0.0;
    ps.psSlotKmh[slot] = 0;
    psConsumeCode();
    placePending(group);
}

void psSlotBeacon(const BeaconRecord& beacon) {
    if (!moving() || !psCodeWithin(90, 25.0)) return;
    const int group = beacon.type - 14;  // types 15 to 18 are groups 1 to 4
    const int first = firstSlotOf(group);
    if (group == 1) {
        if (psIsCutOut()) return;
        if (group1SlotFree(first)) {
            placeSlot(first, beacon.optional);
        } else if (group1SlotFree(first + 1)) {
            placeSlot(first + 1, beacon.optional);
        }
    } else if (!psIsCutOut()) {
        if (beacon.optional == 0) {
            ps.psSlotKmh[nearerSlot(group)] = 0;  // the next frame clears the slot
        } else if (ps.psSlotTargetM[first] == 0.0) {
            placeSlot(first, beacon.optional);
        } else if (ps.psSlotTargetM[first + 1] == 0.0) {
            placeSlot(first + 1, beacon.optional);
        }
    }
    psConsumeCode();
}

}  // namespace corvane
