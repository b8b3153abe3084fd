// The frequency-code register: the last code a coil left and the distance run since.
#include "core/basics.h"
#include "ps/ps.h"
#include "ps/ps_internal.h"
#include "ps/ps_state.h"

namespace corvane {

void psAdvanceCodeDistance(double stepM) { ps.psCodeDistanceM += stepM; }

void psStoreCode(int32_t code) {
    ps.psCode = code;
    ps.psCodeDistanceM = 0.0;
}

// A consumed code is gone, but the distance keeps running from where it was stored.
void psConsumeCode() { ps.psCode = 0; }

bool psCodeWithin(int32_t code, double metres) { return ps.psCode == code && ps.psCodeDistanceM < metres; }

double& psLongTarget(bool setB) { return setB ? ps.psLongTargetBM : ps.psLongTargetAM; }
double& psStopTarget(bool setB) { return setB ? ps.psStopTargetBM : ps.psStopTargetAM; }
int32_t& psGrade(bool setB) { return setB ? ps.psGradeB : ps.psGradeA; }

}  // namespace corvane
