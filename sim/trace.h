// The trace: a CSV header, one row per frame, and comment lines starting with '#'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cab_elements.h"
#include "core/records.h"
#include "output.h"

namespace corvane::sim {

// The panel and sound elements that a row shows: every one the module writes or reads.
constexpr int tracePanelCount = PanelElement::used;
constexpr int traceSoundCount = SoundElement::used;

class TraceWriter {
public:
    explicit TraceWriter(Output& out) : out_(out) {}

    void header();
    void row(int32_t time, float speed, const HandleCommand& command, const int32_t* panel, const int32_t* sound);
    void comment(const std::string& text);

private:
    Output& out_;
    // The text of the last speed written: successive frames usually share it.
    float lastSpeed_ = 0.0f;
    char speedText_[32] = "0";
    size_t speedLength_ = 1;

    // The integers of a row after the speed (command, panel, sound) in runs that change at
    // different rates, each with the text it gave last time: most rows repeat most runs, and a
    // run that repeats is copied rather than formatted again.
    static constexpr int rowValueCount = 4 + tracePanelCount + traceSoundCount;
    static constexpr int runCount = 6;
    static constexpr int runTextSize = 52 * 12;  // the longest run, 12 characters a value
    int32_t lastValues_[rowValueCount] = {};
    char runText_[runCount][runTextSize] = {};
    size_t runLength_[runCount] = {};
    bool haveRow_ = false;
};

// The INI file at PATH as the trace shows it after Dispose, one text per comment line:
// "ini-missing" when there is no such file, else "ini ..." for each line that is not blank
// (a key line with the blanks around key and value removed, any other line verbatim).
std::vector<std::string> describeIniFile(const std::string& path);

}  // namespace corvane::sim
