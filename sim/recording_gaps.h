// What a flight recording says about itself where it does not hold the whole drive. The
// module's recorder writes a comment line at each such place, in its own forms
// (record/comment_lines.h), and a replay of the recording cannot pass for the drive then:
//
//   # 12479 calls lost here: ...                          calls the recorder had no room for
//   # the host ..., which a script cannot: the replay differs here
//                                                         a call a script cannot make (a speed
//                                                         that is not a number, a second Load)
//   # The recording stops here: REASON.                   the file ends before the drive did
//
// A recording (its first line is the recorder's header) ends with "# The drive ends here." or
// with the line that says why it stopped; one without either was cut (the host was killed,
// the file was copied short), and its last part is missing. Only whole lines of exactly these
// forms count: a text from an INI file that the header quotes in a warning is no gap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

// 12479 as "12,479".
std::string withThousands(int64_t value);

struct RecordingGaps {
    int line = 0;                      // the first gap; 0 when the recording says it is whole
    int64_t lostCalls = 0;             // the sum of every "N calls lost here"
    std::vector<std::string> reasons;  // the other reasons, each once, in order
    bool recording = false;            // the first line is a recording's header
    bool ended = false;                // a line says where the drive or the recording ends

    // Takes note of a whole-line comment (from its '#', without its line end).
    void note(int lineNumber, std::string_view comment);
    // After the last line, LASTLINE: a recording that does not say where it ends was cut there.
    void finish(int lastLine);
    // "12,479 calls lost; the host passed a speed that is not a number"; empty when whole.
    std::string describe() const;
};

}  // namespace corvane::sim
