#include "lint.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "train.h"

namespace corvane::sim {

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The real arguments of a command that reach the module in single precision.
std::vector<double> singlePrecisionArguments(const Command& c) {
    switch (c.op) {
        case Op::Frame: return {c.r[0]};
        case Op::Frames: return c.argCount == 5 ? std::vector<double>{c.r[0], c.r[1]} : std::vector<double>{c.r[0]};
        case Op::Beacon: return {c.r[0]};
        case Op::Place: return {c.r[1]};
        default: return {};
    }
}

}  // namespace

std::vector<ScriptWarning> lintScript(const Script& script) {
    std::vector<ScriptWarning> warnings;
    auto warn = [&](const Command& c, const std::string& message) { warnings.push_back({c.line, message}); };

    std::optional<int32_t> brakeNotches;  // from `vehicle`
    int32_t powerNotches = TrainModel{}.powerNotches;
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
        switch (c.op) {
            case Op::Vehicle: brakeNotches = c.i[0]; break;
            case Op::Train: powerNotches = c.i[0]; break;
            case Op::Drive:
                if (!brakeNotches && !warnedNoVehicle) {
                    warn(c,
                         "driving without a 'vehicle' line: the train model does not know the service notches "
                         "and brakes at the emergency rate for any brake command (add 'vehicle B C' after 'load')");
                    warnedNoVehicle = true;
                }
                timeKnown = false;
                break;
            case Op::Brake:
                if (c.i[0] < 0 || (brakeNotches && c.i[0] > *brakeNotches + 1)) {
                    std::string range =
                        brakeNotches ? " (0 to " + std::to_string(*brakeNotches + 1) + ", the emergency notch)" : "";
                    warn(c, "brake notch " + std::to_string(c.i[0]) + " is not one of the vehicle's" + range);
                }
                break;
            case Op::Power:
                if (c.i[0] < 0 || c.i[0] > powerNotches) {
                    warn(c, "power notch " + std::to_string(c.i[0]) + " is not one of the train's (0 to " +
                                std::to_string(powerNotches) + ")");
                }
                break;
            case Op::KeyDown:
            case Op::KeyUp:
                if (c.i[0] < lowestModuleKey || c.i[0] > highestModuleKey) {
                    warn(c, "key " + std::to_string(c.i[0]) + " is not one the module uses (" +
                                std::to_string(lowestModuleKey) + " to " + std::to_string(highestModuleKey) + ")");
                }
                break;
            case Op::Place:
                if (c.r[0] < 0) {
                    warn(c, "the beacon at " + number(c.r[0]) +
                                " m is behind the train's starting point (0 m): it is sent only if the train backs "
                                "over it");
                }
                break;
            case Op::Frame:
            case Op::Frames: {
                const int64_t first = c.i[0];
                if (timeKnown && first < lastTimeMs) {
                    warn(c, "frame time " + std::to_string(first) + " ms is before the last frame's (" +
                                std::to_string(lastTimeMs) + " ms)");
                }
                timeKnown = true;
                lastTimeMs = c.op == Op::Frame ? first : first + (int64_t{c.i[1]} - first) / c.i[2] * c.i[2];
                break;
            }
            default: break;
        }
    }
    return warnings;
}

}  // namespace corvane::sim
