// The EB vigilance device.
#pragma once

namespace corvane {

void ebUpdate();  // once per frame in the output phase

}  // namespace corvane
