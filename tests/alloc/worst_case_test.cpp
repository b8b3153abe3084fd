// The heaviest frame that corvane-bench measures and callgrind counts really has every target
// and slot set: the same beacon sequence, run on the supervision code linked in (as the
// benchmark's floor kernel reads it), checked on the module state, before and after the
// measured stretch of frames.
#include <gtest/gtest.h>

#include "core/basics.h"
#include "eb/eb_state.h"
#include "module_host.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {
namespace {

void expectEverythingSet() {
    EXPECT_NE(ps.psLongTargetAM, 0.0);
    EXPECT_NE(ps.psLongTargetBM, 0.0);
    EXPECT_NE(ps.psStopTargetAM, 0.0);
    EXPECT_NE(ps.psStopTargetBM, 0.0);
    EXPECT_GT(ps.psCreepEndM, basics.odometer);
    EXPECT_EQ(ps.psFixedLimitAKmh, 30);
    EXPECT_EQ(ps.psFixedLimitBKmh, 25);
    for (int slot = 0; slot < psSlotCount; ++slot) {
        EXPECT_NE(ps.psSlotTargetM[slot], 0.0) << "Ps slot " << slot + 1;
        EXPECT_NE(ps.psSlotKmh[slot], 0) << "Ps slot " << slot + 1;
    }
    EXPECT_NE(p.pStopTargetM, 0.0);
    for (int slot = 0; slot < pSlotCount; ++slot) {
        EXPECT_NE(p.pSlots[slot].positionM, 0.0) << "P slot index " << slot;
        EXPECT_NE(p.pSlots[slot].limitKmh, 0) << "P slot index " << slot;
    }
    EXPECT_EQ(p.pZone, 2);  // Sn keeps working
    EXPECT_EQ(ps.psOn1, 1);
    EXPECT_EQ(ps.psPatternActive, 1);
    EXPECT_EQ(p.pActive, 1);
    // Supervising, not braking.
    EXPECT_EQ(ps.psBrake, 0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(eb.ebState, 0);
}

TEST(WorstCase, ArmsEveryTargetAndSlotAndKeepsThemThroughTheMeasuredFrames) {
    // Loaded as the benchmark loads it: as a copy of the module with the worst case's INI file.
    const bench::ModuleCopy copy(sim::linkedLoader, CORVANE_MODULE_PATH, bench::everySystemIni);
    ASSERT_TRUE(copy.loaded()) << copy.error();
    const bench::EntryPoints& entries = copy.entries();
    bench::Host host;
    host.entries = &entries;
    entries.Load();
    bench::armWorstCase(host);
    EXPECT_EQ(basics.speedKmh, bench::armedSpeedKmh);
    {
        SCOPED_TRACE("armed");
        expectEverythingSet();
    }
    // As many frames as the benchmark runs between two armings, at 60 frames per second.
    const double start = basics.odometer;
    host.frames(1024, 16, bench::armedSpeedKmh);
    EXPECT_LT(basics.odometer - start, bench::armedRunM);
    {
        SCOPED_TRACE("after the measured frames");
        expectEverythingSet();
    }
}

}  // namespace
}  // namespace corvane
