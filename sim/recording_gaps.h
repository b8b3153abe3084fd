// What a flight recording says about itself where it does not hold the whole drive. The
// module's recorder writes a comment line at each such place, and a replay of the recording
// cannot pass for the drive then:
//
//   # 12479 calls lost here: ...                         calls the recorder had no room for
//   # ... which a script cannot: the replay differs here  a call a script cannot make (a speed
//                                                         that is not a number, a second Load)
//   # The recording stops here: REASON.                  the file ends before the drive did
//
// Any comment line that says "replay differs" or begins "# The recording stops here" counts,
// so that a reason the recorder adds later is known without a change here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

// 12479 as "12,479".
std::string withThousands(int64_t value);

struct RecordingGaps {
    int line = 0;                      // the first such comment; 0 when the recording says it is whole
    int64_t lostCalls = 0;             // the sum of every "N calls lost here"
    std::vector<std::string> reasons;  // the other reasons, each once, in order

    // Takes note of a whole-line comment (from its '#').
    void note(int lineNumber, std::string_view comment);
    // "12,479 calls lost; the host passed a speed that is not a number"; empty when whole.
    std::string describe() const;
};

}  // namespace corvane::sim
