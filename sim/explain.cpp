/*
 * Turns each call to the module into sentences by comparing two snapshots of the module's view:
 * after() reads every field with readAll, sets it against last_ (the values after the previous
 * call), then replaces last_. A beacon call gives one line from beaconEffects: the targets it set
 * or released, then its other changes, joined with "; ". A frame or a driver's event gives one
 * line per changed state field from cause(), plus one line per cleared position. cause() picks its
 * words by field name and takes its numbers from the view, while psGoverning, psWarningSource and
 * pGoverning name the pattern behind a brake or warning. Each module call needs exactly one
 * after() call, in order, or a comparison spans several calls.
 */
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
// Added to the EB activity interval for the brake line: with the 60 s interval the brake line says
// 65 s.
constexpr int ebAlarmToBrakeS = 5;
// Text only: the Sn alarm line and its timeout line both quote it.
constexpr int snConfirmS = 5;

// NaN never equals itself, so without the isnan test a field that stays NaN would be reported as
// changed after every call.
bool changed(double a, double b) { return a != b && !(std::isnan(a) && std::isnan(b)); }

// F must point into viewFields() itself, as findViewField's results and the targets' fields do,
// since the index is a pointer difference.
size_t indexOf(const ViewField* f) { return static_cast<size_t>(f - viewFields().data()); }

std::string kmh(double v) { return fixed1(v) + " km/h"; }

// The train's speed V, WORDS, and the speed X the module compared it with, with the decimals
// that the relation needs to show (at least two, as many as tell two different values apart).
// OFFSET: the margin the relation has (1 km/h for "more than 1 km/h over"), which the printed
// numbers show as well.
std::string relation(double v, const char* words, double x, double offset = 0.0) {
    // Buffers are large enough for big values at 20 decimals.
    char a[400], b[400], shifted[400];
    // Adds decimals until the printed speed differs from the printed threshold. Example: v 46.001,
    // x 45, offset 1: at 2 decimals both read "46.00 km/h" and v is not 46, so it goes on; at 3
    // they read "46.001" and "46.000" and it stops.
    for (int decimals = 2;; ++decimals) {
        std::snprintf(a, sizeof a, "%.*f km/h", decimals, v);
        std::snprintf(b, sizeof b, "%.*f km/h", decimals, x);
        std::snprintf(shifted, sizeof shifted, "%.*f km/h", decimals, x + offset);
        // An exact hit on the threshold stops at 2 decimals, and 20 is the cap for values that
        // never print apart.
        if ((std::string_view(a) != shifted || v == x + offset) || decimals == 20) break;
    }
    // Only the speed and the unshifted value are printed; the shifted text serves the test alone.
    return std::string(a) + " " + words + " " + b;
}

// The place of a point seen from the train: "(423.0 m ahead)", "(50.0 m behind)".
std::string fromTrain(double ahead) { return fixed1(std::fabs(ahead)) + (ahead >= 0 ? " m ahead" : " m behind"); }

// One decimal, through fixed1, as kmh uses.
std::string metres(double v) { return fixed1(v) + " m"; }

// Takes milliseconds: 61500 gives "61.5 s"; a negative difference prints with its sign.
std::string seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

// The separator goes in only once TEXT holds something, and an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

}  // namespace

// The distance ahead is the target's position less the odometer, negative once passed. The origin
// is appended only if a beacon call has recorded one for this target.
std::string Explainer::describeTarget(size_t t) const {
    const ViewTarget& target = viewTargets()[t];
    const double x = target.position->value(view_);
    const double ahead = x - view_.basics->odometer;
    std::string text = target.position->words;
    if (target.limit != nullptr) text.append(" ").append(kmh(target.limit->value(view_)));
    text += " at " + metres(x) + ", " + fromTrain(ahead);
    if (origins_[t]) text += ", set by the beacon at " + metres(origins_[t]->x) + ", " + origins_[t]->beacon;
    return text;
}

// One part per Ps target whose position is non-zero, in viewTargets() order, then the line maximum
// and fixed limits A and B. The targets' warning speeds are NaN until the loops below fill them.
std::vector<Explainer::PsPart> Explainer::psParts() const {
    const PsState& ps = *view_.ps;
    const double lineMax = view_.basics->maxSpeedKmh;
    std::vector<PsPart> parts;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        // A position of 0 means the target is not set.
        if (std::string_view(target.system) != "Ps" || target.position->value(view_) == 0.0) continue;
        // The warning speed of a target without a curve: the long targets' floor (Speedmeter)
        // and the stop targets' 5 km/h, each less 5; the creep zone's 10; a slot's speed less 5.
        const std::string& name = target.position->name;
        double flat = ps.psLongFloorKmh - warnBelowPatternKmh;
        std::string flatWords = "the long targets' floor " + kmh(ps.psLongFloorKmh) + " less 5";
        // rfind from 0 is a prefix test: every field whose name starts "ps.stopTarget" takes the
        // stop targets' floor.
        if (name.rfind("ps.stopTarget", 0) == 0) {
            flat = 5.0;
            flatWords = "the stop targets' floor 5.0 km/h";
        } else if (name == "ps.creepEnd") {
            flat = 10.0;
            flatWords = "the creep zone's flat 10.0 km/h";
        } else if (target.limit != nullptr) {
            flat = target.limit->value(view_) - warnBelowPatternKmh;
            flatWords = "its speed " + kmh(target.limit->value(view_)) + " less 5";
        }
        // Every target part counts as armed; its warning speed stays NaN for now.
        parts.push_back({describeTarget(t), target.pattern->value(view_), NAN, true, flat, flatWords});
    }
    // The warning speeds of the targets, read from the records in the order of the fields.
    const double warns[] = {ps.psLongWarnAKmh, ps.psLongWarnBKmh, ps.psStopWarnAKmh, ps.psStopWarnBKmh,
                            ps.psCreepWarnKmh};
    const double targets[] = {ps.psLongTargetAM, ps.psLongTargetBM, ps.psStopTargetAM, ps.psStopTargetBM,
                              ps.psCreepEndM};
    // K walks the target parts in the order they were pushed. The records' non-zero targets here
    // must match the non-zero Ps positions above one for one and in the same order, or a warning
    // speed lands on the wrong part or K runs past the end.
    size_t k = 0;
    for (int n = 0; n < 5; ++n) {
        if (targets[n] != 0.0) parts[k++].warn = warns[n];
    }
    for (int n = 0; n < psSlotCount; ++n) {
        if (ps.psSlotTargetM[n] != 0.0) parts[k++].warn = ps.psSlotWarnKmh[n];
    }
    // The line maximum before the fixed limits: a fixed limit at the line maximum is not set.
    parts.push_back({"the line maximum " + kmh(lineMax), lineMax, lineMax - warnBelowPatternKmh, false,
                     lineMax - warnBelowPatternKmh, "that speed less 5"});
    // A fixed limit equal to the line maximum counts as not armed, so it does not light the
    // pattern lamp.
    const double fixedA = ps.psFixedLimitAKmh, fixedB = ps.psFixedLimitBKmh;
    parts.push_back({"Ps fixed limit A " + kmh(fixedA), fixedA, double(ps.psFixedWarnAKmh), fixedA != lineMax,
                     double(ps.psFixedWarnAKmh), "that speed less 5"});
    parts.push_back({"Ps fixed limit B " + kmh(fixedB), fixedB, double(ps.psFixedWarnBKmh), fixedB != lineMax,
                     double(ps.psFixedWarnBKmh), "that speed less 5"});
    return parts;
}

// With ARMEDONLY, unarmed parts (the line maximum and any fixed limit at it) are skipped.
std::string Explainer::psGoverning(bool armedOnly) const {
    // The lowest pattern governs (for the lamp: the lowest of those that light it); while P is
    // active and governs lower, Ps leaves 5 km/h above it.
    const std::vector<PsPart> parts = psParts();
    const PsPart* lowest = nullptr;
    for (const PsPart& part : parts) {
        if (armedOnly && !part.armed) continue;
        // The strict < keeps the first of equal patterns, so a target wins a tie over the line
        // maximum and the fixed limits.
        if (lowest == nullptr || part.pattern < lowest->pattern) lowest = &part;
    }
    if (lowest == nullptr) return "no pattern armed";
    // Example: the lowest Ps part is 60 and the module's pattern is 65, so P must be holding Ps 5
    // km/h higher; this is only said for the full search.
    if (!armedOnly && lowest->pattern + 5.0 == view_.ps->psPatternKmh) {
        return lowest->words + ", raised by 5 km/h while P governs lower";
    }
    return lowest->words;
}

// The first part whose warning speed exactly equals the module's own governs. A part whose warning
// speed was never filled is NaN and never matches.
std::string Explainer::psWarningSource() const {
    const std::vector<PsPart> parts = psParts();
    for (const PsPart& part : parts) {
        if (part.warn != view_.ps->psWarnKmh) continue;
        // A warning speed equal to the flat value is reported as flat, even where the curve would
        // give the same number.
        if (part.warn == part.flatWarn) return part.words + ": " + part.flatWords;
        return part.words + ": its pattern 5 s ahead at this speed";
    }
    return "the warning speed of no armed pattern";
}

// Only armed P targets count (non-zero position). STOPONLY keeps the stop targets, which have no
// limit field; otherwise only targets with a limit count.
std::string Explainer::pGoverning(bool stopOnly) const {
    std::optional<size_t> lowest;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        if (std::string_view(target.system) != "P" || target.position->value(view_) == 0.0) continue;
        if (stopOnly != (target.limit == nullptr)) continue;
        if (!lowest || target.pattern->value(view_) < viewTargets()[*lowest].pattern->value(view_)) lowest = t;
    }
    const double lineMax = view_.basics->maxSpeedKmh;
    if (stopOnly && !lowest) {
        // An overrun zone takes the place of a missing stop target.
        if (view_.p->pOverrunEndM != 0.0) return "the overrun zone up to " + metres(view_.p->pOverrunEndM);
        // The frame worked the pattern out for a target that it cleared afterwards (the P end
        // passed, or the status flag that holds P reset).
        const double cleared = last_[indexOf(findViewField("p.stopTarget"))];
        if (cleared != 0.0) return "the P stop target at " + metres(cleared) + ", cleared in this frame";
        // Without a stop target the stop pattern stands 5 km/h above the line maximum.
        return "no stop target: the line maximum " + kmh(lineMax) + " plus 5";
    }
    // A limit at or above the line maximum cannot govern, so the line maximum is named instead.
    if (!lowest || (!stopOnly && lineMax <= viewTargets()[*lowest].pattern->value(view_))) {
        return "the line maximum " + kmh(lineMax);
    }
    return describeTarget(*lowest);
}

// Picks the reason by beacon type. Without a beacon record it gives only the speed.
std::string Explainer::snBeaconCause(const CallContext& call, double v) const {
    if (call.beacon == nullptr) return "at " + kmh(v);
    const BeaconRecord& b = *call.beacon;
    const int32_t optional = b.optional;
    switch (b.type) {
        case 1: return "immediate stop at a signal at stop";
        case 9:
        case 12:
            // The record's optional value, sign dropped, is the checked speed. With 0 this falls
            // through to the gate text.
            if (optional != 0) return relation(v, "is over the speed check", std::abs(optional));
            break;
        case 61: return "the gate was run in less than " + std::to_string(optional) + " ms";
        default: break;
    }
    // Type 12 reads gate A and every other type gate B, from last_, as it was before the call. The
    // second figure is positive when the gate would have closed later than now.
    const double gate = last_[indexOf(findViewField(b.type == 12 ? "sn.gateA" : "sn.gateB"))];
    return "the pair was run before its timing gate closed at " + seconds(gate) + " (" +
           seconds(gate - view_.basics->nowMs) + " early)";
}

// What Initialize did to a decision: every system starts the run afresh.
std::string Explainer::initializeCause(const ViewField& f, double before) const {
    // Matched by field name. BEFORE separates the Sn and EB texts: 1 is the emergency brake, and 0
    // for Sn means it was normal.
    const std::string& name = f.name;
    if (name == "ps.brake") return "Ps emergency brake released: Initialize reset Ps";
    if (name == "ps.warning") return "Ps approach warning off: Initialize reset Ps";
    if (name == "ps.active") return "Ps pattern off: Initialize reset Ps";
    if (name == "p.brake") return "P brake released: Initialize reset P";
    if (name == "p.approach") return "P approach off: Initialize reset P";
    if (name == "p.active") return "P inactive: Initialize reset P";
    if (name == "p.override") return "P override: off (Initialize reset P)";
    if (name == "p.zone") return "P zone left: Initialize reset P";
    if (name == "sn.state") {
        // With Sn switched off nothing is said, and after() drops the empty text.
        if (view_.basics->snEnabled == 0) return {};
        if (before == 0) return "Sn awaits its reset with key 1 after Initialize";
        return std::string(before == 1 ? "Sn emergency brake released" : "Sn alarm ended") +
               " by Initialize; Sn awaits its reset with key 1";
    }
    if (name == "eb.state")
        return before == 1 ? "EB released: Initialize reset EB" : "EB alarm ended: Initialize reset EB";
    if (name == "p.west" || name == "p.dualSlots") return f.words + " off: Initialize reset P";
    if (name == "ps.pairSet") return "Ps pairs work on set A: Initialize reset Ps";
    return f.words + ": Initialize reset it";
}

std::string Explainer::cause(const ViewField& f, double before, double after, const CallContext& call) const {
    // Every change in an Initialize call is explained as its reset, whatever the field.
    if (call.initialize) return initializeCause(f, before);
    // A frame is judged by the speed the module got in that call, sign dropped; other calls use
    // the view's current speed.
    const double v = std::fabs(call.kind == CallContext::Kind::frame ? call.signedSpeedKmh : view_.basics->speedKmh);
    const std::string& name = f.name;
    const bool frame = call.kind == CallContext::Kind::frame;
    if (name == "ps.brake") {
        if (after == 0) {
            if (view_.ps->psCutOut == 1) return "Ps emergency brake released: Ps is cut out";
            return "Ps emergency brake released: reset with key 3 at standstill";
        }
        const double pattern = view_.ps->psPatternKmh;
        // Only more than 1 km/h over the pattern is the overspeed case. Any other Ps brake is put
        // down to running against the reverser.
        if (v > pattern + overspeedToleranceKmh) {
            return "Ps emergency brake: " + relation(v, "is more than 1 km/h over the pattern", pattern, 1.0) + " (" +
                   psGoverning() + ")";
        }
        return "Ps emergency brake: running against the reverser faster than 7 km/h";
    }
    if (name == "ps.warning") {
        if (after == 1) {
            return "Ps approach warning: " + relation(v, "reached the warning speed", view_.ps->psWarnKmh) + " (" +
                   psWarningSource() + ")";
        }
        return "Ps approach warning off: " + relation(v, "is below the warning speed", view_.ps->psWarnKmh);
    }
    if (name == "ps.active") {
        return after == 1 ? "Ps pattern on: " + psGoverning(true)
                          : "Ps pattern off: no target, slot or fixed limit armed";
    }
    if (name == "p.brake") {
        const char* kind = after == 2 ? "P emergency brake" : "P service brake";
        if (after == 0) {
            // Read from last_: the release speed as the frame that released the brake began.
            const double release = last_[indexOf(findViewField("p.release"))];
            if (view_.p->pOverrideOn != 0) return "P brake released: override on";
            if (!frame) return "P brake released: reset with key 3 at standstill";
            // A release counts as the service brake falling below its release speed only with flag
            // 53 clear, a service brake before (1), and a release speed above the speed.
            if (view_.statusFlags->atcFlag53 == 0 && before == 1 && release > v) {
                return "P service brake released: " + relation(v, "is below the release speed", release);
            }
            return "P brake released: status flag 53 holds P reset";
        }
        // A brake applied in a beacon call is put down to a signal at stop ahead.
        if (call.beacon != nullptr) return std::string(kind) + ": signal at stop close ahead";
        const double stop = view_.p->pStopBrakeKmh;
        // The stop pattern is tested first; otherwise the limit pattern is named.
        if (v > stop + overspeedToleranceKmh) {
            return std::string(kind) + ": " + relation(v, "is more than 1 km/h over the stop pattern", stop, 1.0) +
                   " (" + pGoverning(true) + ")";
        }
        return std::string(kind) + ": " +
               relation(v, "is more than 1 km/h over the limit pattern", view_.p->pPatternKmh, 1.0) + " (" +
               pGoverning(false) + ")";
    }
    if (name == "p.approach") {
        const double approach = view_.p->pApproachKmh;
        if (after == 0) return "P approach off: " + relation(v, "is below the approach pattern", approach);
        return "P approach: " +
               relation(v, v == approach ? "is at the approach pattern" : "reached the approach pattern", approach);
    }
    if (name == "p.active") {
        if (after == 0) return "P inactive: out of the P zone, no limit armed";
        return view_.p->pZone != 0 ? "P active: in a P zone" : "P active: a speed limit is armed";
    }
    if (name == "p.override") {
        if (after == 1) return "P override: on (key 4)";
        if (!frame) return "P override: off (key 4)";
        if (view_.statusFlags->atcFlag53 != 0) return "P override: off (status flag 53 holds P reset)";
        // The P end was set before this call and is 0 now, so this call passed it.
        return last_[indexOf(findViewField("p.end"))] != 0.0 && view_.p->pEndM == 0.0
                   ? "P override: off (the P end cleared it)"
                   : "P override: off (its 60 s ran out)";
    }
    if (name == "p.zone") {
        if (after != 0) return "P zone: " + f.describe(after);
        const double end = last_[indexOf(findViewField("p.end"))];
        if (view_.basics->pEnabled == 0) return "P zone left: P is off";
        if (view_.statusFlags->atcFlag53 != 0) return "P zone left: status flag 53 holds P reset";
        return "P zone left: the P end at " + metres(end) + " was passed";
    }
    // Switched by beacons (and Initialize) only.
    if (name == "p.west" || name == "p.dualSlots" || name == "ps.pairSet") {
        return name == "ps.pairSet" ? "Ps pairs work on " + f.describe(after) : f.words + " " + f.describe(after);
    }
    if (name == "sn.state") {
        if (view_.basics->snEnabled == 0) return {};  // held reset: nothing to explain
        if (after == 2) {
            return "Sn alarm: signal at stop, confirm within " + std::to_string(snConfirmS) +
                   " s with the brake at notch " + std::to_string(view_.controls->checkNotch) + " or more";
        }
        // Going from alarm (2) to emergency brake (1) without a beacon means the confirmation time
        // ran out.
        if (after == 1 && before == 2 && call.beacon == nullptr) {
            return "Sn emergency brake: the alarm was not confirmed within " + std::to_string(snConfirmS) + " s";
        }
        if (after == 1) return "Sn emergency brake: " + snBeaconCause(call, v);
        if (after == 3) {
            // The state before 3 says what led to it: a confirmed alarm (2) or a brake released by
            // key 3 (1).
            const char* from = before == 2   ? "Sn alarm confirmed; "
                               : before == 1 ? "Sn emergency brake released by key 3; "
                                             : "";
            return std::string(from) + "Sn awaits its reset with key 1";
        }
        if (view_.p->pZone == 1) return "Sn held reset in the P zone";
        if (!frame) return "Sn normal again: reset with key 1";
        if (view_.statusFlags->atcFlag53 != 0) return "Sn normal again: status flag 53 holds Sn reset";
        return "Sn normal again: the P end at " + metres(last_[indexOf(findViewField("p.end"))]) + " was passed";
    }
    if (name == "eb.state") {
        // Whole seconds by integer division: 60000 ms gives 60.
        const int activityS = ebActivityIntervalMs / 1000;
        if (after == 2) {
            return "EB alarm: no driver activity for " + std::to_string(activityS) + " s above 10 km/h; the " +
                   "emergency brake follows in " + std::to_string(ebAlarmToBrakeS) + " s";
        }
        if (after == 1) {
            return "EB emergency brake: no driver activity for " + std::to_string(activityS + ebAlarmToBrakeS) +
                   " s above 10 km/h";
        }
        // Leaving the emergency brake (1) is put down to the handle. Otherwise an alarm ended by a
        // driver's call names that call, and one ended in a frame names either the speed or the
        // event stored by after().
        if (before == 1) return "EB released: the brake handle reached the emergency notch";
        if (!frame) return "EB alarm ended: the driver's activity (" + call.action + ")";
        if (v <= 10.0) return "EB alarm ended: 10 km/h or slower";
        return "EB alarm ended: the driver's activity (" + lastActivity_ + ") re-armed it";
    }
    return f.words + ": " + f.describe(after);
}

std::string Explainer::beaconEffects(const CallContext& call, const std::vector<double>& now) {
    const std::vector<ViewField>& fields = viewFields();
    // Marks the fields the target and code lines cover, so the general loop below skips them.
    std::vector<bool> handled(fields.size());
    std::vector<std::string> parts;
    for (size_t t = 0; t < viewTargets().size(); ++t) {
        const ViewTarget& target = viewTargets()[t];
        const size_t pos = indexOf(target.position);
        // A target without a limit uses its position index twice, so both tests read the same
        // field.
        const size_t lim = target.limit != nullptr ? indexOf(target.limit) : pos;
        handled[pos] = handled[lim] = true;
        if (!changed(now[pos], last_[pos]) && !changed(now[lim], last_[lim])) continue;
        if (now[pos] == 0.0) {
            parts.push_back(target.position->words + " released");
            continue;
        }
        // Recorded only when a target is set; a released target keeps its earlier origin.
        origins_[t] = TargetOrigin{call.beaconName, call.beaconX};
        const double ahead = now[pos] - view_.basics->odometer;
        std::string text = target.position->words;
        if (target.limit != nullptr) text.append(" ").append(kmh(now[lim]));
        text.append(target.limit != nullptr ? " from " : " at ").append(metres(now[pos]));
        parts.push_back(text.append(" (").append(fromTrain(ahead)).append(")"));
    }
    const size_t code = indexOf(findViewField("ps.code")), spacing = indexOf(findViewField("ps.codeDistance"));
    handled[spacing] = true;
    // When the code itself changes, the code line covers the spacing, which is already marked as
    // handled.
    if (!changed(now[code], last_[code]) && changed(now[spacing], last_[spacing])) {
        // The same code again: what counts is the distance from this coil.
        parts.push_back("Ps code " + fields[code].describe(now[code]) + " again: its coil spacing count starts over");
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (handled[i] || !changed(now[i], last_[i])) continue;
        const ViewField& f = fields[i];
        // Reported only when Sn was in its alarm (2) both before and after; a new alarm's deadline
        // is in its state line.
        if (f.name == "sn.alarmDeadline") {
            // A new alarm's own line gives its deadline; a second one in an alarm moves it.
            if (now[indexOf(findViewField("sn.state"))] != 2 || last_[indexOf(findViewField("sn.state"))] != 2)
                continue;
            parts.push_back("Sn confirmation deadline moved to " + seconds(now[i]) + " (" +
                            seconds(now[i] - view_.basics->nowMs) + " from now)");
        } else if (f.name == "sn.gateStart") {
            parts.push_back(now[i] == 0 ? "Sn gate 60 closed" : "Sn gate 60 started at " + seconds(now[i]));
        } else if (f.name == "ps.code") {
            // A code going to 0 was used up, so the line names the previous code.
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
            parts.push_back(now[i] == 0 ? f.words + " cleared"
                                        : f.words + " at " + metres(now[i]) + " (" +
                                              fromTrain(now[i] - view_.basics->odometer) + ")");
        } else {
            parts.push_back(f.words + " " + f.describe(now[i]) + " (was " + f.describe(last_[i]) + ")");
        }
    }
    // Dereferences the beacon: a beacon call always carries its record.
    if (parts.empty() && beaconRead(call.beacon->type, BeaconSystem::Sn) && view_.p->pZone == 1 &&
        view_.basics->snEnabled == 1) {
        return "nothing changes (Sn is held reset in the P zone)";
    }
    return parts.empty() ? "nothing changes" : join(parts);
}

std::vector<std::string> Explainer::after(const CallContext& call) {
    // Every field right after the call, compared below with last_ from before it.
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
                lines.push_back(f.words + " cleared (was at " + metres(last_[i]) + ")" +
                                (call.initialize ? " by Initialize" : ""));
            }
        }
        // The driver's event that re-armed the EB device, for a frame that ends its alarm.
        const size_t ebDeadline = indexOf(findViewField("eb.deadline"));
        // A driver's event that moves the EB deadline is stored with its time, for a later frame
        // whose line says the alarm ended by re-arming.
        if (call.kind == CallContext::Kind::driver && changed(now[ebDeadline], last_[ebDeadline])) {
            lastActivity_ = call.action + " at " + seconds(view_.basics->nowMs);
        }
    }
    // From here on last_ is this call's snapshot, the baseline for the next call's comparison.
    last_ = std::move(now);
    return lines;
}

}  // namespace corvane::sim
