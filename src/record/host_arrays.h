// The two passes a recording frame makes over the host's arrays: before the frame, whether any
// element differs from what the module left (another component wrote it); after the frame, a
// copy of what the module left. Both run in every recording frame, so they use the widest
// vectors the processor has, without a call into the C library.
#pragma once

#include <cstdint>

namespace corvane::record {

// Whether this processor and its system run 32-byte vectors (AVX2); asked once, at Load.
bool wideVectorsAvailable();

// Whether PANEL or SOUND differs from recorder.panelLeft / recorder.soundLeft; WIDE: with
// 32-byte vectors.
bool hostArraysDiffer(const int32_t* panel, const int32_t* sound, bool wide);

// Copies PANEL and SOUND into recorder.panelLeft / recorder.soundLeft.
void keepHostArrays(const int32_t* panel, const int32_t* sound, bool wide);

}  // namespace corvane::record
