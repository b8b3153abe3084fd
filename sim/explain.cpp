#include "explain.h"

#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "plugin/module_view_layout.h"

namespace corvane::sim {

namespace {

// The module's supervision tolerance and the EB device's times, as the module states them to
// the driver: running more than 1 km/h over a pattern brakes; the EB alarm comes after 60 s
// (ebActivityIntervalMs) and the brake 5 s later.
constexpr double overspeedToleranceKmh = 1.0;
constexpr int ebAlarmToBrakeS = 5;
constexpr int snConfirmS = 5;

bool changed(double a, double b) { return a != b && !(std::isnan(a) && std::isnan(b)); }

size_t indexOf(const ViewField* f) { return static_cast<size_t>(f - viewFields().data()); }

std::string kmh(double v) { return fixed1(v) + " km/h"; }

// The train's speed V, WORDS, and the speed X the module compared it with, with the decimals
// that the relation needs to show (at least two).
std::string relation(double v, const char* words, double x) {
    char a[48], b[48];
    for (int decimals = 2;; ++decimals) {
        std::snprintf(a, sizeof a, "%.*f km/h", decimals, v);
        std::snprintf(b, sizeof b, "%.*f km/h", decimals, x);
        if (std::string_view(a) != b || v == x || decimals == 6) break;
    }
    return std::string(a) + " " + words + " " + b;
}

std::string metres(double v) { return fixed1(v) + " m"; }

std::string seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

}  // namespace

std::string Explainer::describeTarget(size_t t) const {
    const ViewTarget& target = viewTargets()[t];
    const double x = target.position->value(view_);
    const double ahead = x - view_.basics->odometer;
    std::string text = target.position->words;
    if (target.limit != nullptr) text.append(" ").append(kmh(target.limit->value(view_)));
    text += " at " + metres(x) + ", " + metres(std::fabs(ahead)) + (ahead >= 0 ? " ahead" : " behind");
    if (origins_[t]) text += ", set by the beacon at " + metres(origins_[t]->x) + ", " + origins_[t]->beacon;
    return text;
}

std::string Explainer::psGoverning() const {
    // The armed target whose pattern is lowest; a fixed limit or the line's maximum below it
    // governs instead.
    std::optional<size_t> lowest;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        if (std::string_view(target.system) != "Ps" || target.position->value(view_) == 0.0) continue;
        if (!lowest || target.pattern->value(view_) < viewTargets()[*lowest].pattern->value(view_)) lowest = t;
    }
    const double targetKmh = lowest ? viewTargets()[*lowest].pattern->value(view_) : INFINITY;
    const double fixedA = view_.ps->psFixedLimitAKmh, fixedB = view_.ps->psFixedLimitBKmh;
    const double lineMax = view_.basics->maxSpeedKmh;
    if (fixedA < targetKmh && fixedA <= fixedB && fixedA < lineMax) return "Ps fixed limit A " + kmh(fixedA);
    if (fixedB < targetKmh && fixedB < lineMax) return "Ps fixed limit B " + kmh(fixedB);
    if (lineMax < targetKmh) return "the line maximum " + kmh(lineMax);
    return describeTarget(*lowest);
}

std::string Explainer::pGoverning(bool stopOnly) const {
    std::optional<size_t> lowest;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        if (std::string_view(target.system) != "P" || target.position->value(view_) == 0.0) continue;
        if (stopOnly != (target.limit == nullptr)) continue;
        if (!lowest || target.pattern->value(view_) < viewTargets()[*lowest].pattern->value(view_)) lowest = t;
    }
    if (!lowest && stopOnly && view_.p->pOverrunEndM != 0.0) {
        return "the overrun zone up to " + metres(view_.p->pOverrunEndM);
    }
    if (!lowest) return stopOnly ? "no stop target" : "the line maximum " + kmh(view_.basics->maxSpeedKmh);
    return describeTarget(*lowest);
}

std::string Explainer::snBeaconCause(const CallContext& call, double v) const {
    if (call.beacon == nullptr) return "at " + kmh(v);
    const BeaconRecord& b = *call.beacon;
    const int32_t optional = b.optional;
    switch (b.type) {
        case 1: return "immediate stop at a signal at stop";
        case 9:
        case 12:
            if (optional != 0) return relation(v, "is over the speed check", std::abs(optional));
            break;
        case 61: return "the gate was run in less than " + std::to_string(optional) + " ms";
        default: break;
    }
    const double gate = last_[indexOf(findViewField(b.type == 12 ? "sn.gateA" : "sn.gateB"))];
    return "the pair was run before its timing gate closed at " + seconds(gate) + " (" +
           seconds(gate - view_.basics->nowMs) + " early)";
}

std::string Explainer::cause(const ViewField& f, double before, double after, const CallContext& call) const {
    const double v = std::fabs(call.kind == CallContext::Kind::frame ? call.signedSpeedKmh : view_.basics->speedKmh);
    const std::string& name = f.name;
    if (name == "ps.brake") {
        if (after == 0) return "Ps emergency brake released: reset with key 3 at standstill";
        const double pattern = view_.ps->psPatternKmh;
        if (v > pattern + overspeedToleranceKmh) {
            return "Ps emergency brake: " + relation(v, "is more than 1 km/h over the pattern", pattern) + " (" +
                   psGoverning() + ")";
        }
        return "Ps emergency brake: running against the reverser faster than 7 km/h";
    }
    if (name == "ps.warning") {
        if (after == 1) {
            return "Ps approach warning: " + relation(v, "reached the warning speed", view_.ps->psWarnKmh) +
                   " (the pattern 5 s ahead at this speed)";
        }
        return "Ps approach warning off: " + relation(v, "is below the warning speed", view_.ps->psWarnKmh);
    }
    if (name == "ps.active") {
        return after == 1 ? "Ps pattern on: " + psGoverning() : "Ps pattern off: no target, slot or fixed limit armed";
    }
    if (name == "p.brake") {
        const char* kind = after == 2 ? "P emergency brake" : "P service brake";
        if (after == 0) {
            const double release = last_[indexOf(findViewField("p.release"))];
            if (before == 1 && view_.p->pOverrideOn == 0 && release > v) {
                return "P service brake released: " + relation(v, "is below the release speed", release);
            }
            if (view_.p->pOverrideOn != 0) return "P brake released: override on";
            return call.kind == CallContext::Kind::driver ? "P brake released: reset with key 3 at standstill"
                                                          : "P brake released";
        }
        if (call.beacon != nullptr) return std::string(kind) + ": signal at stop close ahead";
        const double stop = view_.p->pStopBrakeKmh;
        if (v > stop + overspeedToleranceKmh) {
            return std::string(kind) + ": " + relation(v, "is more than 1 km/h over the stop pattern", stop) + " (" +
                   pGoverning(true) + ")";
        }
        return std::string(kind) + ": " +
               relation(v, "is more than 1 km/h over the limit pattern", view_.p->pPatternKmh) + " (" +
               pGoverning(false) + ")";
    }
    if (name == "p.approach") {
        return after == 1 ? "P approach: " + relation(v, "is over the approach pattern", view_.p->pApproachKmh)
                          : "P approach off: " + relation(v, "is within the approach pattern", view_.p->pApproachKmh);
    }
    if (name == "p.active") {
        if (after == 0) return "P inactive: out of the P zone, no limit armed";
        return view_.p->pZone != 0 ? "P active: in a P zone" : "P active: a speed limit is armed";
    }
    if (name == "sn.state") {
        if (view_.basics->snEnabled == 0) return {};  // held reset: nothing to explain
        if (after == 2) {
            return "Sn alarm: signal at stop, confirm within " + std::to_string(snConfirmS) +
                   " s with the brake at notch " + std::to_string(view_.controls->checkNotch) + " or more";
        }
        if (after == 1 && before == 2 && call.beacon == nullptr) {
            return "Sn emergency brake: the alarm was not confirmed within " + std::to_string(snConfirmS) + " s";
        }
        if (after == 1) return "Sn emergency brake: " + snBeaconCause(call, v);
        if (after == 3) {
            const char* from = before == 2   ? "Sn alarm confirmed; "
                               : before == 1 ? "Sn emergency brake released; "
                                             : "";
            return std::string(from) + "Sn awaits its reset with key 1";
        }
        return view_.p->pZone == 1 ? "Sn held reset in the P zone" : "Sn normal again";
    }
    if (name == "eb.state") {
        const int activityS = ebActivityIntervalMs / 1000;
        if (after == 2) {
            return "EB alarm: no driver activity for " + std::to_string(activityS) + " s above 10 km/h; the " +
                   "emergency brake follows in " + std::to_string(ebAlarmToBrakeS) + " s";
        }
        if (after == 1) {
            return "EB emergency brake: no driver activity for " + std::to_string(activityS + ebAlarmToBrakeS) +
                   " s above 10 km/h";
        }
        if (before == 1) return "EB released: the brake handle reached the emergency notch";
        return call.kind == CallContext::Kind::driver ? "EB alarm ended by the driver's activity"
                                                      : "EB alarm ended: 10 km/h or slower";
    }
    return f.words + ": " + f.describe(after);
}

std::string Explainer::beaconEffects(const CallContext& call, const std::vector<double>& now) {
    const std::vector<ViewField>& fields = viewFields();
    std::vector<bool> handled(fields.size());
    std::vector<std::string> parts;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        const size_t pos = indexOf(target.position);
        const size_t lim = target.limit != nullptr ? indexOf(target.limit) : pos;
        handled[pos] = handled[lim] = true;
        if (!changed(now[pos], last_[pos]) && !changed(now[lim], last_[lim])) continue;
        if (now[pos] == 0.0 || (target.limit != nullptr && now[lim] == 0.0)) {
            parts.push_back(target.position->words + " released");
            continue;
        }
        origins_[t] = TargetOrigin{call.beaconName, call.beaconX};
        const double ahead = now[pos] - view_.basics->odometer;
        std::string text = target.position->words;
        if (target.limit != nullptr) text.append(" ").append(kmh(now[lim]));
        text.append(target.limit != nullptr ? " from " : " at ").append(metres(now[pos]));
        parts.push_back(text.append(" (").append(metres(ahead)).append(" ahead)"));
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        // The alarm's own line gives its deadline.
        if (handled[i] || !changed(now[i], last_[i]) || fields[i].name == "sn.alarmDeadline") continue;
        const ViewField& f = fields[i];
        if (f.name == "ps.code") {
            parts.push_back(now[i] == 0 ? "Ps uses up code " + f.describe(last_[i])
                                        : "Ps stores code " + f.describe(now[i]));
        } else if (f.kind == FieldKind::state) {
            parts.push_back(cause(f, last_[i], now[i], call));
        } else if (f.kind == FieldKind::deadline) {
            parts.push_back(now[i] == 0 ? f.words + " ended"
                                        : f.words + " until " + seconds(now[i]) + " (" +
                                              seconds(now[i] - view_.basics->nowMs) + " from now)");
        } else if (f.kind == FieldKind::length) {
            parts.push_back(now[i] > 0 ? f.words + " open for " + metres(now[i]) : f.words + " closed");
        } else if (f.kind == FieldKind::position) {
            parts.push_back(now[i] == 0 ? f.words + " cleared" : f.words + " at " + metres(now[i]));
        } else {
            parts.push_back(f.words + " " + f.describe(now[i]) + " (was " + f.describe(last_[i]) + ")");
        }
    }
    if (parts.empty() && beaconRead(call.beacon->type, BeaconSystem::Sn) && view_.p->pZone == 1) {
        return "nothing changes (Sn is held reset in the P zone)";
    }
    return parts.empty() ? "nothing changes" : join(parts);
}

std::vector<std::string> Explainer::after(const CallContext& call) {
    std::vector<double> now = readAll(view_);
    std::vector<std::string> lines;
    if (call.kind == CallContext::Kind::beacon) {
        lines.push_back(beaconEffects(call, now));
    } else {
        const std::vector<ViewField>& fields = viewFields();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!changed(now[i], last_[i])) continue;
            const ViewField& f = fields[i];
            if (f.kind == FieldKind::state) {
                std::string text = cause(f, last_[i], now[i], call);
                if (!text.empty()) lines.push_back(std::move(text));
            } else if (f.kind == FieldKind::position && now[i] == 0.0) {
                lines.push_back(f.words + " cleared (was at " + metres(last_[i]) + ")");
            }
        }
    }
    last_ = std::move(now);
    return lines;
}

}  // namespace corvane::sim
