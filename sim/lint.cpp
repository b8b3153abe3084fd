#include "lint.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace corvane::sim {

namespace {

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

std::vector<ScriptWarning> lintScript(const Script& script, int32_t powerNotches) {
    std::vector<ScriptWarning> warnings;
    auto warn = [&](const Command& c, const std::string& message) { warnings.push_back({c.line, message}); };

    std::optional<int32_t> brakeNotches;  // from `vehicle`
    // The last frame time, known unless no frame came yet or a drive came since.
    bool timeKnown = false;
    int64_t lastTimeMs = 0;
    bool warnedNoVehicle = false;
    for (const Command& c : script.commands) {
        for (double value : singlePrecisionArguments(c)) {
            if (std::fabs(value) > FLT_MAX) {
                warn(c, number(value) + " does not fit single precision and reaches the module as infinity");
            }
        }
        if (const auto* v = c.as<cmd::Vehicle>()) brakeNotches = v->brakeNotches;
        if (const auto* t = c.as<cmd::Train>()) powerNotches = t->powerNotches;
        if (c.as<cmd::Drive>()) {
            if (!brakeNotches && !warnedNoVehicle) {
                warn(c,
                     "driving without a 'vehicle' line: the module does not know the vehicle's brake notches, "
                     "and a brake it imposes may not reach the train (add 'vehicle B C' after 'load')");
                warnedNoVehicle = true;
            }
            timeKnown = false;
        }
        if (const auto* b = c.as<cmd::Brake>(); b && (b->notch < 0 || (brakeNotches && b->notch > *brakeNotches + 1))) {
            std::string range =
                brakeNotches ? " (0 to " + std::to_string(*brakeNotches + 1) + ", the emergency notch)" : "";
            warn(c, "brake notch " + std::to_string(b->notch) + " is not one of the vehicle's" + range);
        }
        if (const auto* p = c.as<cmd::Power>(); p && (p->notch < 0 || p->notch > powerNotches)) {
            warn(c, "power notch " + std::to_string(p->notch) + " is not one of the train's (0 to " +
                        std::to_string(powerNotches) + ")");
        }
        const auto* down = c.as<cmd::KeyDown>();
        const auto* up = c.as<cmd::KeyUp>();
        if (down || up) {
            const int32_t key = down ? down->key : up->key;
            if (key < lowestModuleKey || key > highestModuleKey) {
                warn(c, "key " + std::to_string(key) + " is not one the module uses (" +
                            std::to_string(lowestModuleKey) + " to " + std::to_string(highestModuleKey) + ")");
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
            if (timeKnown && first < lastTimeMs) {
                warn(c, "frame time " + std::to_string(first) + " ms is before the last frame's (" +
                            std::to_string(lastTimeMs) + " ms)");
            }
            timeKnown = true;
            // The last frame of `frames` is the last step at or before TO.
            lastTimeMs = frame ? first : first + (int64_t{frames->toMs} - first) / frames->stepMs * frames->stepMs;
        }
    }
    return warnings;
}

}  // namespace corvane::sim
