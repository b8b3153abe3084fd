// What a sound element asks of the host's sound player. The host reads every sound element
// each frame and acts on its value, so a command that should act once is written once and then
// replaced by `unchanged` (the output phase's one-shot reset).
#pragma once

#include <cstdint>

namespace corvane {

struct SoundCommand {
    static constexpr int32_t silent = -10000;  // stop the sound: the host's lowest volume
    static constexpr int32_t continuous = 0;   // play it in a loop at full volume
    static constexpr int32_t once = 1;         // start it from the beginning, once
    static constexpr int32_t unchanged = 2;    // leave it as it is
};

}  // namespace corvane
