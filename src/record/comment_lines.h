// The comment lines by which a recording speaks of itself, as the writer writes them. corvane-sim
// reads a recording's gaps and its end back by these forms (sim/recording_gaps.cpp), so both
// take them from here; a text from an INI file shows only inside a "# warning: " line, which
// none of them begins like. The parts are macros so that the writer's lines and formats stay
// whole string literals, joined by the compiler: the 32-bit DLL, at its size ceiling, pays
// nothing for sharing them.
#pragma once

// The first line: "# IDENTITY flight recording, made YYYY-MM-DD HH:MM:SS (local time)."
#define CORVANE_RECORD_HEADER_TITLE " flight recording, made "
#define CORVANE_RECORD_HEADER_END " (local time)."
// "# N calls lost here: ...": records the ring had no room for.
#define CORVANE_RECORD_LOST_AFTER_COUNT \
    " calls lost here: the recorder's buffer was full, so a replay differs from here on"
// "# the host REASON, which a script cannot: the replay differs here": a call a script cannot
// make.
#define CORVANE_RECORD_CANNOT_START "# the host "
#define CORVANE_RECORD_CANNOT_END ", which a script cannot: the replay differs here"
// "# The recording stops here: REASON.": the file ends before the drive did (the size limit, a
// write that failed).
#define CORVANE_RECORD_STOPS_START "# The recording stops here: "
// The last line of a recording that holds the drive to its end, after `dispose` or, when the
// host unloaded the module without Dispose, after the last call.
#define CORVANE_RECORD_DRIVE_ENDS "# The drive ends here."

// The pieces as corvane-sim matches them.
namespace corvane::record::lines {

inline constexpr char headerStart[] = "# ";
inline constexpr char headerTitle[] = CORVANE_RECORD_HEADER_TITLE;
inline constexpr char headerEnd[] = CORVANE_RECORD_HEADER_END;
inline constexpr char lostAfterCount[] = CORVANE_RECORD_LOST_AFTER_COUNT;
inline constexpr char cannotStart[] = CORVANE_RECORD_CANNOT_START;
inline constexpr char cannotEnd[] = CORVANE_RECORD_CANNOT_END;
inline constexpr char stopsStart[] = CORVANE_RECORD_STOPS_START;
inline constexpr char driveEnds[] = CORVANE_RECORD_DRIVE_ENDS;

}  // namespace corvane::record::lines
