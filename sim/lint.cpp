/*
 * Checks a parsed script one command at a time, appending each warning with its command's line.
 * The linter carries state from call to call: the notch counts set by `vehicle` and `train` lines,
 * whether the missing-vehicle warning was given, and the last frame time, which a drive makes
 * unknown. Commands must therefore come in script order, since a notch check uses only the counts
 * set before it.
 */
#include "lint.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace corvane::sim {

namespace {

// %g keeps six significant digits, so 1e39 prints as "1e+39".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The real arguments of a command that reach the module in single precision.
std::vector<double> singlePrecisionArguments(const Command& c) {
    if (const auto* f = c.as<cmd::Frame>()) return {f->speedKmh};
    if (const auto* f = c.as<cmd::Frames>()) return {f->fromKmh, f->toKmh};
    if (const auto* b = c.as<cmd::Beacon>()) return {b->beacon.distance};
    if (const auto* p = c.as<cmd::Place>()) return {p->beacon.distance};
    return {};
}

}  // namespace

void ScriptLinter::check(const Command& c, std::vector<ScriptWarning>& warnings) {
    auto warn = [&](const Command& command, const std::string& message) {
        warnings.push_back({command.line, message});
    };
    for (double value : singlePrecisionArguments(c)) {
        // Any double whose magnitude exceeds FLT_MAX (about 3.4e38), such as 1e39, becomes
        // infinity when narrowed to float.
        if (std::fabs(value) > FLT_MAX) {
            warn(c, number(value) + " does not fit single precision and reaches the module as infinity");
        }
    }
    if (const auto* v = c.as<cmd::Vehicle>()) brakeNotches_ = v->brakeNotches;
    if (const auto* t = c.as<cmd::Train>()) powerNotches_ = t->powerNotches;
    if (c.as<cmd::Drive>()) {
        // Given at most once per linter, at the first drive that has no earlier `vehicle` line.
        if (!brakeNotches_ && !warnedNoVehicle_) {
            warn(c,
                 "driving without a 'vehicle' line: the module does not know the vehicle's brake notches, "
                 "and a brake it imposes may not reach the train (add 'vehicle B C' after 'load')");
            warnedNoVehicle_ = true;
        }
        timeKnown_ = false;
    }
    // The valid range is 0 to B+1, where B+1 is the emergency notch; with B=8 that is 0 to 9.
    // Without a `vehicle` line, only negative notches are flagged.
    if (const auto* b = c.as<cmd::Brake>(); b && (b->notch < 0 || (brakeNotches_ && b->notch > *brakeNotches_ + 1))) {
        std::string range =
            brakeNotches_ ? " (0 to " + std::to_string(*brakeNotches_ + 1) + ", the emergency notch)" : "";
        warn(c, "brake notch " + std::to_string(b->notch) + " is not one of the vehicle's" + range);
    }
    // Until a `train` line sets it, the bound is the count given to the constructor.
    if (const auto* p = c.as<cmd::Power>(); p && (p->notch < 0 || p->notch > powerNotches_)) {
        warn(c, "power notch " + std::to_string(p->notch) + " is not one of the train's (0 to " +
                    std::to_string(powerNotches_) + ")");
    }
    const auto* down = c.as<cmd::KeyDown>();
    const auto* up = c.as<cmd::KeyUp>();
    if (down || up) {
        const int32_t key = down ? down->key : up->key;
        if (key < lowestModuleKey || key > highestModuleKey) {
            warn(c, "key " + std::to_string(key) + " is not one the module uses (" + std::to_string(lowestModuleKey) +
                        " to " + std::to_string(highestModuleKey) + ")");
        }
    }
    if (const auto* p = c.as<cmd::Place>(); p && p->positionM < 0) {
        warn(c, "the beacon at " + number(p->positionM) +
                    " m is behind the train's starting point (0 m): it is sent only if the train backs over it");
    }
    const auto* frame = c.as<cmd::Frame>();
    const auto* frames = c.as<cmd::Frames>();
    if (frame || frames) {
        const int64_t first = frame ? frame->timeMs : frames->fromMs;
        // The first frame after a drive is not compared, because the drive cleared timeKnown_.
        if (timeKnown_ && first < lastTimeMs_) {
            warn(c, "frame time " + std::to_string(first) + " ms is before the last frame's (" +
                        std::to_string(lastTimeMs_) + " ms)");
        }
        timeKnown_ = true;
        // The last frame of `frames` is the last step at or before TO.
        lastTimeMs_ = frame ? first : first + (int64_t{frames->toMs} - first) / frames->stepMs * frames->stepMs;
    }
}

}  // namespace corvane::sim
