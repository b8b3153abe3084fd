/*
 * Checks each "why:" and "->" line of an event log against the module's records as they stood
 * before and after the call the line follows. checkLog gives each line to the call whose log
 * offset precedes it and sends "why:" lines to checkWhy. checkWhy accepts a fixed set of
 * sentences, one regex each, and checks the change of state the sentence claims, the printed
 * numbers and the cause. "->" lines go to checkBeacon, which splits the effect into parts for
 * checkPart and then requires that every changed value is named in the line and that every other
 * byte of the records is unchanged. Finally, each frame or driver's event whose watched decision
 * changed must have a "why:" line that speaks of it.
 */
#include "why_claims.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>

namespace corvane::why {

// Gathers the module's current records into one Snapshot, in the order its fields take them. The
// getters below read them as x.b, x.c, x.f, x.ps, x.p, x.sn and x.eb.
Snapshot snapshot() { return {basics, controls, statusFlags, ps, p, sn, eb, cab}; }

namespace {

using Get = std::function<double(const Snapshot&)>;

// A number as the log prints it, and a speed.
const std::string num = R"((-?[0-9]+(?:\.[0-9]+)?))";
// num has exactly one capture group, so each num or speedIs in a pattern adds one group to the
// match indices. For example, "59.9 km/h" captures "59.9".
const std::string speedIs = num + " km/h";

// Each pattern compiled once, where it is written.
#define RX(text)                         \
    ([]() -> const std::regex& {         \
        static const std::regex r(text); \
        return r;                        \
    }())

// --- Numbers as printed -----------------------------------------------------------------

// Whether TEXT ("59.99", "120.0", "-3") is VALUE printed with TEXT's decimals.
bool shows(const std::string& text, double value) {
    const size_t dot = text.find('.');
    // Decimals are counted after the dot: "59.99" gives 2, "-3" and "120" give 0.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    char printed[64];
    // The value is printed with printf's rounding at the text's precision, so 59.994 matches
    // "59.99" but 59.996 prints "60.00" and does not.
    std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
    // The comparison is of whole strings, so "3.0" is not accepted for a value printed as "3".
    if (text == printed) return true;
    // "-0.0" and "0.0" are one value.
    return std::strtod(text.c_str(), nullptr) == 0.0 && std::fabs(value) < 0.5 * std::pow(10.0, -decimals);
}

// No end check is made: text that is not a number gives 0, and parsing stops at the first
// character that cannot be part of a number.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// --- What the records hold, by the words of the log -----------------------------------------

// A value the module stores, as the log names it, and the values stored with it that a line
// naming it accounts for too.
struct Stored {
    // These are the exact words of the log. named matches them as the start of a text, and
    // checkPart's say requires them whole.
    std::string words;
    // Returns the main stored value widened to double, whatever its field type.
    Get get;
    // Values stored with the main one. A change in any of them counts as a change of this entry in
    // changedIn, and checkPart compares the first of them with a printed speed.
    std::vector<Get> with;
};

// Index n names p.pSlots[n], so this order must follow the array and not the sorted names.
constexpr const char* pSlotNames[pSlotCount] = {"6a", "6b", "7a", "8a", "9a", "10a", "7b", "8b", "9b", "10b"};

// Builds the table of stored values that "->" lines may name and that checkBeacon requires to be
// accounted for whenever they change.
std::vector<Stored> buildStored() {
    std::vector<Stored> s;
    s.push_back({"line maximum", [](const Snapshot& x) { return x.b.maxSpeedKmh; }, {}});
    s.push_back({"pair window of type 12", [](const Snapshot& x) { return x.b.snWindowAM; }, {}});
    s.push_back({"pair window of type 55", [](const Snapshot& x) { return x.b.snWindowBM; }, {}});
    s.push_back({"pair window of type 50", [](const Snapshot& x) { return x.b.snWindowCM; }, {}});
    // The Ps code carries its distance. A beacon that only resets the distance, such as a repeated
    // code, therefore still counts as changing the Ps code.
    s.push_back({"Ps code", [](const Snapshot& x) { return x.ps.psCode; }, {[](const Snapshot& x) {
                     return x.ps.psCodeDistanceM;
                 }}});
    s.push_back({"Ps long target A", [](const Snapshot& x) { return x.ps.psLongTargetAM; }, {}});
    s.push_back({"Ps long target B", [](const Snapshot& x) { return x.ps.psLongTargetBM; }, {}});
    s.push_back({"Ps stop target A", [](const Snapshot& x) { return x.ps.psStopTargetAM; }, {}});
    s.push_back({"Ps stop target B", [](const Snapshot& x) { return x.ps.psStopTargetBM; }, {}});
    // The stop distance and the deceleration of a set are worked out from its gradient when
    // they are needed: a value of their own only once the gradient changes.
    s.push_back({"Ps gradient of set A", [](const Snapshot& x) { return x.ps.psGradeA; }, {}});
    // Only the gradient is listed; the derived stop distances and decelerations are zeroed in rest
    // instead.
    s.push_back({"Ps gradient of set B", [](const Snapshot& x) { return x.ps.psGradeB; }, {}});
    s.push_back({"Ps creep zone end", [](const Snapshot& x) { return x.ps.psCreepEndM; }, {}});
    s.push_back({"Ps fixed limit A", [](const Snapshot& x) { return x.ps.psFixedLimitAKmh; }, {[](const Snapshot& x) {
                     return x.ps.psFixedWarnAKmh;
                 }}});
    s.push_back({"Ps fixed limit B", [](const Snapshot& x) { return x.ps.psFixedLimitBKmh; }, {[](const Snapshot& x) {
                     return x.ps.psFixedWarnBKmh;
                 }}});
    s.push_back({"Ps pair set", [](const Snapshot& x) { return x.ps.psPairUsesB; }, {}});
    s.push_back({"Ps cut-out", [](const Snapshot& x) { return x.ps.psCutOut; }, {}});
    s.push_back({"Ps waiting speed", [](const Snapshot& x) { return x.ps.psPendingSlotKmh; }, {}});
    for (int n = 0; n < psSlotCount; ++n) {
        // Slots are named from 1 but indexed from 0: "Ps slot 1" reads psSlotTargetM[0], and its
        // speed is the companion value.
        s.push_back({"Ps slot " + std::to_string(n + 1),
                     [n](const Snapshot& x) { return x.ps.psSlotTargetM[n]; },
                     {[n](const Snapshot& x) { return x.ps.psSlotKmh[n]; }}});
    }
    s.push_back({"Ps brake", [](const Snapshot& x) { return x.ps.psBrake; }, {}});
    s.push_back({"P stop target", [](const Snapshot& x) { return x.p.pStopTargetM; }, {}});
    s.push_back({"P stop number", [](const Snapshot& x) { return x.p.pStopId; }, {}});
    s.push_back({"P overrun zone end", [](const Snapshot& x) { return x.p.pOverrunEndM; }, {}});
    s.push_back({"P zone", [](const Snapshot& x) { return x.p.pZone; }, {}});
    s.push_back({"P end", [](const Snapshot& x) { return x.p.pEndM; }, {}});
    s.push_back({"P dual slots", [](const Snapshot& x) { return x.p.pDualSlots; }, {}});
    s.push_back({"P West variant", [](const Snapshot& x) { return x.p.pWestOn; }, {}});
    for (int n = 0; n < pSlotCount; ++n) {
        // Each P limit is named by its position, with its speed limit as the companion value.
        s.push_back({std::string("P limit ") + pSlotNames[n],
                     [n](const Snapshot& x) { return x.p.pSlots[n].positionM; },
                     {[n](const Snapshot& x) { return x.p.pSlots[n].limitKmh; }}});
    }
    // P brake carries pReleaseKmh, and P release speed below reads the same field. A beacon that
    // changes only the release speed therefore counts as changing both entries, and its line must
    // name both.
    s.push_back(
        {"P brake", [](const Snapshot& x) { return x.p.pBrake; }, {[](const Snapshot& x) { return x.p.pReleaseKmh; }}});
    s.push_back({"P release speed", [](const Snapshot& x) { return x.p.pReleaseKmh; }, {}});
    // The override carries its deadline, so re-arming the deadline alone counts as an override
    // change.
    s.push_back({"P override", [](const Snapshot& x) { return x.p.pOverrideOn; }, {[](const Snapshot& x) {
                     return x.p.pOverrideDeadlineMs;
                 }}});
    // "Sn" begins every other Sn entry's words. named still chooses the longer entry when the text
    // goes on to name one.
    s.push_back({"Sn", [](const Snapshot& x) { return x.sn.snState; }, {}});
    s.push_back({"Sn confirmation deadline", [](const Snapshot& x) { return x.sn.snAlarmDeadlineMs; }, {}});
    s.push_back({"Sn timing gate of type 12", [](const Snapshot& x) { return x.sn.snGateDeadlineAMs; }, {}});
    s.push_back({"Sn timing gate of types 55 and 50", [](const Snapshot& x) { return x.sn.snGateDeadlineBMs; }, {}});
    s.push_back({"Sn gate 60", [](const Snapshot& x) { return x.sn.snGateStartMs; }, {}});
    s.push_back({"EB", [](const Snapshot& x) { return x.eb.ebState; }, {}});
    s.push_back({"EB activity deadline", [](const Snapshot& x) { return x.eb.ebDeadlineMs; }, {}});
    return s;
}

const std::vector<Stored>& stored() {
    // The table is built once, on first use, and lives for the rest of the program. Pointers
    // returned by named therefore stay valid, and checkBeacon relies on this when it compares them
    // by address.
    static const std::vector<Stored> s = buildStored();
    return s;
}

// The stored value a text names: the longest words that begin it.
const Stored* named(const std::string& text) {
    const Stored* best = nullptr;
    for (const Stored& s : stored()) {
        // rfind with position 0 tests only whether the text starts with the words.
        if (text.rfind(s.words, 0) != 0) continue;
        // The words must end at a space, colon or apostrophe. For example, "Ps slot 1" does not
        // claim "Ps slot 12 ...", while "Ps slot 1's target" still names slot 1.
        if (text.size() > s.words.size() && text[s.words.size()] != ' ' && text[s.words.size()] != ':' &&
            text[s.words.size()] != '\'')
            continue;
        // The longest match wins, and a tie keeps the earlier entry. "Sn confirmation deadline
        // moved" matches both "Sn" and "Sn confirmation deadline", and the second is chosen.
        if (best == nullptr || s.words.size() > best->words.size()) best = &s;
    }
    // Null when no entry begins the text. Callers turn that into "names nothing stored".
    return best;
}

// NaN never equals itself, so without the second test a value that stays NaN would count as
// changed. A change between NaN and a number still counts.
bool differs(double a, double b) { return a != b && !(std::isnan(a) && std::isnan(b)); }

// True when the main value or any of its companion values differs between the two snapshots.
bool changedIn(const Stored& s, const Call& c) {
    if (differs(s.get(c.before), s.get(c.after))) return true;
    for (const Get& g : s.with) {
        if (differs(g(c.before), g(c.after))) return true;
    }
    return false;
}

// The records with every value the log accounts for (the stored values above) and every
// value a frame works out again from them (patterns, caches, lamps and sounds) set aside:
// what is left must not change in a call that the log says changed nothing.
struct Rest {
    PsState ps;
    PState p;
    SnState sn;
    EbState eb;
    // Controls, status flags and cab are not included, so changes there never count against a
    // line.
    Basics b;
};

// Zeroes every field the Stored table accounts for, and every field a frame works out again, so
// that only the remaining fields take part in the byte comparison in restChange.
Rest rest(const Snapshot& x) {
    Rest r{x.ps, x.p, x.sn, x.eb, x.b};
    PsState& ps = r.ps;
    ps.psCode = 0;
    ps.psCodeDistanceM = 0;
    ps.psLongTargetAM = ps.psLongTargetBM = ps.psStopTargetAM = ps.psStopTargetBM = 0;
    ps.psGradeA = ps.psGradeB = ps.psStopDistAM = ps.psStopDistBM = 0;
    ps.psStopDistGradeA = ps.psStopDistGradeB = 0;
    ps.psStopDistDerived = 0;
    ps.psCreepEndM = 0;
    ps.psFixedLimitAKmh = ps.psFixedLimitBKmh = ps.psFixedWarnAKmh = ps.psFixedWarnBKmh = 0;
    ps.psPairUsesB = ps.psCutOut = ps.psPendingSlotKmh = 0;
    for (int n = 0; n < psSlotCount; ++n) {
        ps.psSlotTargetM[n] = 0;
        ps.psSlotKmh[n] = 0;
        ps.psSlotPatternKmh[n] = ps.psSlotWarnKmh[n] = 0;
    }
    ps.psDecelA = ps.psDecelB = 0;
    ps.psDecelGradeA = ps.psDecelGradeB = 0;
    ps.psLongPatternAKmh = ps.psLongPatternBKmh = ps.psStopPatternAKmh = ps.psStopPatternBKmh = 0;
    ps.psCreepPatternKmh = ps.psLongWarnAKmh = ps.psLongWarnBKmh = ps.psStopWarnAKmh = ps.psStopWarnBKmh = 0;
    ps.psCreepWarnKmh = 0;
    // Aggregates are reset with {}, which also clears all of their members.
    ps.psSlotsLowest = {};
    ps.psPatternKmh = ps.psWarnKmh = 0;
    ps.psCurvesSteady = ps.psCurvesDeferred = 0;
    ps.psDeferredSpeedKmh = 0;
    ps.psDeferredOdometerM = 0;
    ps.psFlatBound = {};
    ps.psBrake = 0;
    ps.psPatternSound = ps.psWarnSound = ps.psClearSound = ps.psBrakeSound = 0;
    PState& p = r.p;
    p.pStopTargetM = 0;
    p.pStopId = 0;
    p.pOverrunEndM = p.pEndM = 0;
    p.pZone = 0;
    p.pDualSlots = p.pWestOn = 0;
    for (PLimitSlot& slot : p.pSlots) slot = {};
    p.pStopBrakeKmh = p.pStopApproachKmh = p.pPatternKmh = p.pApproachKmh = 0;
    p.pSlotFloorKmh = 0;
    p.pBrake = p.pReleaseKmh = p.pOverrideOn = p.pOverrideDeadlineMs = 0;
    p.pBellSound = p.pEmergencySound = p.pEmergencySoundLatch = p.pOverrideSound = 0;
    p.pChimeASound = p.pChimeBSound = p.pChimeDueMs = 0;
    p.pChimePhase = 0;
    // The Sn state, its deadlines, its gate start and all five of its sound fields are cleared, so
    // only Sn fields outside this list are compared.
    r.sn.snState = r.sn.snAlarmDeadlineMs = r.sn.snGateDeadlineAMs = r.sn.snGateDeadlineBMs = r.sn.snGateStartMs = 0;
    r.sn.snAlarmSound = r.sn.snResetWaitSound = r.sn.snConfirmSound = r.sn.snToneASound = r.sn.snToneBSound = 0;
    r.eb.ebState = r.eb.ebDeadlineMs = 0;
    r.b.maxSpeedKmh = 0;
    r.b.snWindowAM = r.b.snWindowBM = r.b.snWindowCM = 0;
    return r;
}

// Compares the two remaining records byte by byte and names the first struct and byte offset that
// differ. Because the comparison is of bytes, a float that goes from 0.0 to -0.0 counts as a
// change even though == holds.
std::string restChange(const Call& c) {
    const Rest a = rest(c.before), b = rest(c.after);
    struct Part {
        const char* name;
        const void* x;
        const void* y;
        size_t size;
    };
    const Part parts[] = {{"PsState", &a.ps, &b.ps, sizeof a.ps},
                          {"PState", &a.p, &b.p, sizeof a.p},
                          {"SnState", &a.sn, &b.sn, sizeof a.sn},
                          {"EbState", &a.eb, &b.eb, sizeof a.eb},
                          {"Basics", &a.b, &b.b, sizeof a.b}};
    // Only the first difference is reported. The order here decides which struct is named when
    // several have changed.
    for (const Part& part : parts) {
        const auto* x = static_cast<const unsigned char*>(part.x);
        const auto* y = static_cast<const unsigned char*>(part.y);
        for (size_t i = 0; i < part.size; ++i) {
            // The offset counts from the start of that struct.
            if (x[i] != y[i]) return std::string(part.name) + " changed at byte " + std::to_string(i);
        }
    }
    return {};
}

// --- Who governs ------------------------------------------------------------------------------

// A Ps pattern and its warning speed, as a line names it.
struct Governor {
    std::string words;
    double pattern, warn;
    // Whether this pattern's target or limit is set. It matters only when checkPsGovernor is asked
    // about armed patterns only.
    bool armed;
    // A warning speed equal to one of these is flat; any other value comes from a curve.
    std::vector<double> flatWarns;  // the flat values its warning speed can take
};

// Lists every Ps pattern with its warning speed, as taken from one snapshot, for checkPsGovernor
// and the approach-warning check.
std::vector<Governor> psGovernors(const Snapshot& x) {
    const PsState& s = x.ps;
    // Long targets share one flat warning, 5 km/h below psLongFloorKmh.
    const double floorWarn = x.ps.psLongFloorKmh - 5.0;
    std::vector<Governor> g = {
        {"Ps long target A", s.psLongPatternAKmh, s.psLongWarnAKmh, s.psLongTargetAM != 0, {floorWarn}},
        {"Ps long target B", s.psLongPatternBKmh, s.psLongWarnBKmh, s.psLongTargetBM != 0, {floorWarn}},
        {"Ps stop target A", s.psStopPatternAKmh, s.psStopWarnAKmh, s.psStopTargetAM != 0, {5.0}},
        {"Ps stop target B", s.psStopPatternBKmh, s.psStopWarnBKmh, s.psStopTargetBM != 0, {5.0}},
        {"Ps creep zone", s.psCreepPatternKmh, s.psCreepWarnKmh, s.psCreepEndM != 0, {10.0}},
        {"Ps fixed limit A",
         double(s.psFixedLimitAKmh),
         double(s.psFixedWarnAKmh),
         s.psFixedLimitAKmh != x.b.maxSpeedKmh,
         {double(s.psFixedWarnAKmh)}},
        {"Ps fixed limit B",
         double(s.psFixedLimitBKmh),
         double(s.psFixedWarnBKmh),
         s.psFixedLimitBKmh != x.b.maxSpeedKmh,
         {double(s.psFixedWarnBKmh)}},
        {"the line maximum", double(x.b.maxSpeedKmh), x.b.maxSpeedKmh - 5.0, false, {x.b.maxSpeedKmh - 5.0}},
    };
    // A slot's flat warning is 5 km/h below its speed; for example, a 45 km/h slot gives 40.
    for (int n = 0; n < psSlotCount; ++n) {
        g.push_back({"Ps slot " + std::to_string(n + 1),
                     s.psSlotPatternKmh[n],
                     s.psSlotWarnKmh[n],
                     s.psSlotTargetM[n] != 0,
                     {s.psSlotKmh[n] - 5.0}});
    }
    return g;
}

// The text may go on with a place or a note, such as "Ps stop target A at 945.0 m, 423.0 m ahead".
// The longest words that begin it win, and no boundary character is required after them.
const Governor* governorNamed(const std::vector<Governor>& all, const std::string& text) {
    const Governor* best = nullptr;
    for (const Governor& g : all) {
        if (text.rfind(g.words, 0) == 0 && (best == nullptr || g.words.size() > best->words.size())) best = &g;
    }
    return best;
}

// Where a governing target lies, as GOV says it ("at 945.0 m, 423.0 m ahead"), seen from the
// train.
std::string checkPlace(const Snapshot& x, const std::string& gov) {
    std::smatch m;
    // A name without a place phrase passes unchecked. m[1] is the position, m[2] the printed
    // distance and m[3] the direction.
    if (!std::regex_search(gov, m, RX(" at " + num + " m, " + num + " m (ahead|behind)"))) return {};
    // The value is positive when the place lies beyond the odometer; for example, 945.0 m with the
    // odometer at 522.0 gives 423.0 ahead.
    const double ahead = number(m[1]) - x.b.odometer;
    // Direction is checked only from 5 cm away. Closer to the train, rounding lets either word
    // stand.
    if ((m[3] == "ahead") != (ahead >= 0) && std::fabs(ahead) >= 0.05) return "ahead and behind confused";
    // The place is printed rounded: its distance from the train within a tenth of a metre.
    return std::fabs(number(m[2]) - std::fabs(ahead)) <= 0.1 ? "" : "not that far from the train";
}

// GOV names the Ps pattern PATTERN came from: the lowest of them (of the armed ones for the lamp).
std::string checkPsGovernor(const Snapshot& x, const std::string& gov, double pattern, bool armedOnly) {
    const std::vector<Governor> all = psGovernors(x);
    const Governor* g = governorNamed(all, gov);
    // An unknown name fails before any number is compared.
    if (g == nullptr) return "names no Ps pattern: " + gov;
    // For the lamp, a pattern whose target is not set cannot be named.
    if (armedOnly && !g->armed) return gov + " is not armed";
    if (const std::string place = checkPlace(x, gov); !place.empty()) return place;
    // The lowest pattern over the armed ones, or over all of them when armedOnly is false. A line
    // maximum that is never armed therefore governs only in the second case.
    double lowest = INFINITY;
    for (const Governor& o : all) {
        if (o.armed || !armedOnly) lowest = std::fmin(lowest, o.pattern);
    }
    // This is an exact double comparison, with no tolerance.
    if (g->pattern != lowest) return gov + ": its pattern " + std::to_string(g->pattern) + " is not the lowest";
    // With this note, the compared pattern is the named one plus 5; for example, a slot pattern of
    // 40 must meet a governing 45.
    const bool raised = gov.find("raised by 5 km/h") != std::string::npos;
    // The lamp check passes armedOnly and skips this step, so there only the name, its place and
    // the lowest value are tested.
    if (!armedOnly && g->pattern + (raised ? 5.0 : 0.0) != pattern) {
        return gov + ": its pattern " + std::to_string(g->pattern) + " is not the governing " + std::to_string(pattern);
    }
    return {};
}

// P's targets by their words, with their brake patterns.
std::string checkPGovernor(const Snapshot& before, const Snapshot& x, const std::string& gov, double pattern,
                           bool stop) {
    // The place is checked first for both stop and limit patterns.
    if (const std::string place = checkPlace(x, gov); !place.empty()) return place;
    // Four phrasings name a stop pattern. Any other fails with "names no P stop pattern".
    if (stop) {
        if (gov.rfind("P stop target", 0) == 0) {
            if (x.p.pStopTargetM == 0) return "no P stop target is armed";
            return x.p.pStopBrakeKmh == pattern ? "" : "the stop target's pattern is not the one compared";
        }
        if (gov.rfind("the overrun zone", 0) == 0) return x.p.pOverrunEndM != 0 ? "" : "no overrun zone is armed";
        std::smatch m;
        // A target cleared in this frame: the printed position was the stop target before the
        // call, and no stop target is left after it.
        if (std::regex_match(gov, m, RX("the P stop target at " + num + " m, cleared in this frame"))) {
            return shows(m[1], before.p.pStopTargetM) && x.p.pStopTargetM == 0 ? "" : "no stop target was cleared";
        }
        // Without a stop target, the pattern must be the line maximum plus 5; for example, 100
        // km/h gives 105.
        if (std::regex_match(gov, m, RX("no stop target: the line maximum ([0-9.]+) km/h plus 5"))) {
            return x.p.pStopTargetM == 0 && shows(m[1], x.b.maxSpeedKmh) && pattern == x.b.maxSpeedKmh + 5.0
                       ? ""
                       : "not the line maximum plus 5 without a stop target";
        }
        return "names no P stop pattern: " + gov;
    }
    // The lowest limit starts at the line maximum and falls to the brake speed of any occupied
    // slot; a position of 0 marks a slot as empty. For example, a 120 km/h maximum and one slot at
    // 45 give 45.
    double lowest = x.b.maxSpeedKmh;
    for (const PLimitSlot& slot : x.p.pSlots) {
        if (slot.positionM != 0) lowest = std::fmin(lowest, slot.brakeKmh);
    }
    if (lowest != pattern) return "the limit pattern compared is not the lowest of the limits";
    // The line maximum can be named only when no occupied slot lies below it.
    if (gov.rfind("the line maximum", 0) == 0) {
        return double(x.b.maxSpeedKmh) == lowest ? "" : "a P limit governs below the line maximum";
    }
    for (int n = 0; n < pSlotCount; ++n) {
        // The trailing space requires the slot name to end there, before the place phrase.
        const std::string words = std::string("P limit ") + pSlotNames[n] + " ";
        if (gov.rfind(words, 0) != 0) continue;
        const PLimitSlot& slot = x.p.pSlots[n];
        if (slot.positionM == 0) return words + "is empty";
        if (slot.brakeKmh != lowest) return words + "does not govern";
        return {};
    }
    return "names no P limit: " + gov;
}

// --- The call a line names as the cause -------------------------------------------------------

bool isKey(const Call& c, int key) { return c.entry == "KeyDown" && c.arg == key; }

// --- Lines after a frame or a driver's event ---------------------------------------------------

struct Context {
    const Call& c;
    double v;  // the speed the module compared: the frame's, else the last frame's
};

// Compares the printed numbers, not the stored ones. Any op other than ">" or ">=" is taken as
// "<", so "60.0" "<" "60.0" fails.
std::string relationHolds(const std::string& a, const char* op, const std::string& b) {
    const double x = number(a), y = number(b);
    const bool ok = std::strcmp(op, ">") == 0 ? x > y : std::strcmp(op, ">=") == 0 ? x >= y : x < y;
    return ok ? "" : "the printed numbers " + a + " and " + b + " do not show the relation";
}

// A negative from accepts any value before the call. The checks run in order: the value after,
// then the value before, then that it changed. For example, (from 0, to 1) with 1 both before and
// after reports "was not 0 before it".
std::string expectChange(const char* what, double before, double after, double from, double to) {
    if (after != to) return std::string(what) + " is not " + std::to_string(to) + " after the call";
    if (from >= 0 && before != from) return std::string(what) + " was not " + std::to_string(from) + " before it";
    if (before == after) return std::string(what) + " did not change in this call";
    return {};
}

// Returns the first non-empty problem in list order, so a line reports at most one fault. Every
// argument has already been evaluated before the call.
std::string all(std::initializer_list<std::string> problems) {
    for (const std::string& p : problems) {
        if (!p.empty()) return p;
    }
    return {};
}

// Applies only when the text mentions Initialize.
std::string checkInitialize(const Call& c, const std::string& text) {
    if (text.find("Initialize") == std::string::npos) return {};
    return c.entry == "Initialize" ? "" : "names Initialize after " + c.entry;
}

// Each accepted sentence has its own regex_match branch, and the whole text must match. The first
// branch that matches decides the verdict, and text that no branch matches is "a line this check
// cannot read".
std::string checkWhy(const Context& k, const std::string& text) {
    const Call& c = k.c;
    const Snapshot &a = c.before, &b = c.after;
    std::smatch m;
    // The speed is compared at the printed precision against the speed in Context.
    auto speedShown = [&](const std::string& t) {
        return shows(t, k.v) ? "" : "the speed " + t + " km/h is not the train's " + std::to_string(k.v);
    };
    auto byInitialize = [&]() { return c.entry == "Initialize" ? "" : std::string("the call was not Initialize"); };
    // Ps.
    if (std::regex_match(text, m,
                         RX("Ps emergency brake: " + speedIs + " is more than 1 km/h over the pattern " + speedIs +
                            R"( \((.*)\))"))) {
        // m[1] is the speed, m[2] the pattern and m[3] the governor text. "More than 1 km/h over"
        // is tested on the printed numbers; for example, 62.1 against 61.0 passes because 62.1 >
        // 62.0.
        return all({expectChange("psBrake", a.ps.psBrake, b.ps.psBrake, 0, 1), speedShown(m[1]),
                    shows(m[2], b.ps.psPatternKmh) ? "" : "the pattern is not the governing pattern",
                    number(m[1]) > number(m[2]) + 1 ? "" : "the printed speed is not more than 1 km/h over",
                    checkPsGovernor(b, m[3], b.ps.psPatternKmh, false)});
    }
    if (std::regex_match(text, m, RX("Ps emergency brake: running against the reverser faster than 7 km/h"))) {
        // Running against the reverser means the reverser times the frame's speed is below -7; for
        // example, reverser 1 at -8 km/h gives -8.
        return all({expectChange("psBrake", a.ps.psBrake, b.ps.psBrake, 0, 1),
                    double(b.c.reverser) * c.speed < -7.0 ? "" : "the train does not run against the reverser"});
    }
    if (std::regex_match(text, m, RX("Ps emergency brake released: (.*)"))) {
        const std::string why = m[1];
        std::string cause;
        if (why == "reset with key 3 at standstill") {
            // Standstill is read from the speed before the call.
            cause = isKey(c, 3) && a.b.speedKmh == 0 ? "" : "not key 3 at standstill";
        } else if (why == "Initialize reset Ps") {
            cause = byInitialize();
        } else if (why == "Ps is cut out") {
            cause = b.ps.psCutOut == 1 ? "" : "Ps is not cut out";
        } else {
            cause = "no known cause: " + why;
        }
        return all({expectChange("psBrake", a.ps.psBrake, b.ps.psBrake, 1, 0), cause});
    }
    if (std::regex_match(
            text, m,
            RX("Ps approach warning: " + speedIs + " reached the warning speed " + speedIs + R"( \((.*)\))"))) {
        // source stays empty unless the named pattern, its warning speed, its place or the
        // flat-or-curve wording disagrees with the records.
        std::string source;
        const std::string what = m[3];
        const std::vector<Governor> govs = psGovernors(b);
        const Governor* g = governorNamed(govs, what);
        if (g == nullptr) {
            source = "names no Ps pattern: " + what;
        } else if (g->warn != b.ps.psWarnKmh) {
            source = what + ": its warning speed is not the governing one";
        } else if (const std::string place = checkPlace(b, what); !place.empty()) {
            source = place;
        } else {
            // A warning speed is flat when it equals one of the governor's flat values. The text
            // must say "5 s ahead" exactly when it is not. For example, a slot of 45 km/h warning
            // at 40 is flat, while a warning at 37.3 must say "5 s ahead".
            bool flat = false;
            for (double w : g->flatWarns) flat = flat || w == g->warn;
            const bool saysCurve = what.find("5 s ahead") != std::string::npos;
            if (saysCurve && flat) source = "a flat warning speed is called the pattern 5 s ahead";
            if (!saysCurve && !flat) source = "a curve's warning speed is called flat";
        }
        return all({expectChange("psApproachWarn", a.ps.psApproachWarn, b.ps.psApproachWarn, 0, 1), speedShown(m[1]),
                    shows(m[2], b.ps.psWarnKmh) ? "" : "the warning speed is not the governing one",
                    relationHolds(m[1], ">=", m[2]), source});
    }
    if (std::regex_match(text, m,
                         RX("Ps approach warning off: " + speedIs + " is below the warning speed " + speedIs))) {
        return all({expectChange("psApproachWarn", a.ps.psApproachWarn, b.ps.psApproachWarn, 1, 0), speedShown(m[1]),
                    shows(m[2], b.ps.psWarnKmh) ? "" : "the warning speed is not the governing one",
                    relationHolds(m[1], "<", m[2])});
    }
    if (std::regex_match(text, m, RX("Ps approach warning off: Initialize reset Ps"))) {
        return all({expectChange("psApproachWarn", a.ps.psApproachWarn, b.ps.psApproachWarn, 1, 0), byInitialize()});
    }
    if (std::regex_match(text, m, RX("Ps pattern on: (.*)"))) {
        // The lamp check passes armedOnly, so only an armed pattern can be named as the reason the
        // lamp came on.
        return all({expectChange("psPatternActive", a.ps.psPatternActive, b.ps.psPatternActive, 0, 1),
                    checkPsGovernor(b, m[1], b.ps.psPatternKmh, true)});
    }
    if (std::regex_match(text, m, RX("Ps pattern off: (.*)"))) {
        std::string cause;
        if (m[1] == "Initialize reset Ps") {
            cause = byInitialize();
        } else if (m[1] == "no target, slot or fixed limit armed") {
            // Every armed governor fails the claim; the cause names the last one in list order.
            // The line maximum is never armed, so it never blocks this claim.
            for (const Governor& g : psGovernors(b)) {
                if (g.armed) cause = g.words + " is armed";
            }
        } else {
            cause = "no known cause";
        }
        return all({expectChange("psPatternActive", a.ps.psPatternActive, b.ps.psPatternActive, 1, 0), cause});
    }

    // P.
    if (std::regex_match(text, m,
                         RX("P (service|emergency) brake: " + speedIs +
                            " is more than 1 km/h over the (stop|limit) pattern " + speedIs + R"( \((.*)\))"))) {
        // m[1] picks the brake value (service 1, emergency 2), and m[3] picks which pattern is
        // compared. The value before is open because the brake may step from service to emergency.
        const bool stop = m[3] == "stop";
        const double pattern = stop ? b.p.pStopBrakeKmh : b.p.pPatternKmh;
        return all({expectChange("pBrake", a.p.pBrake, b.p.pBrake, -1, m[1] == "service" ? 1 : 2), speedShown(m[2]),
                    shows(m[4], pattern) ? "" : "the pattern is not the one compared",
                    number(m[2]) > number(m[4]) + 1 ? "" : "the printed speed is not more than 1 km/h over",
                    checkPGovernor(a, b, m[5], pattern, stop)});
    }
    if (std::regex_match(text, m,
                         RX("P service brake released: " + speedIs + " is below the release speed " + speedIs))) {
        // A release by speed is accepted only in a frame and only with the override off.
        return all({expectChange("pBrake", a.p.pBrake, b.p.pBrake, 1, 0), speedShown(m[1]),
                    relationHolds(m[1], "<", m[2]), c.entry == "Elapse" ? "" : "not a frame",
                    b.p.pOverrideOn == 0 ? "" : "the override is on"});
    }
    if (std::regex_match(text, m, RX("P brake released: (.*)"))) {
        const std::string why = m[1];
        std::string cause;
        if (why == "override on") {
            cause = b.p.pOverrideOn == 1 ? "" : "the override is off";
        } else if (why == "reset with key 3 at standstill") {
            cause = isKey(c, 3) && a.b.speedKmh == 0 ? "" : "not key 3 at standstill";
        } else if (why == "Initialize reset P") {
            cause = byInitialize();
        } else if (why == "status flag 53 holds P reset") {
            cause = b.f.atcFlag53 != 0 || a.f.atcFlag53 != 0 ? "" : "flag 53 is not set";
        } else {
            cause = "no known cause: " + why;
        }
        return all({expectChange("pBrake", a.p.pBrake, b.p.pBrake, -1, 0), cause});
    }
    if (std::regex_match(text, m, RX("P approach: " + speedIs + " (reached|is at) the approach pattern " + speedIs))) {
        // "is at" requires identical printed strings, while "reached" requires the speed to be
        // strictly greater.
        return all(
            {expectChange("pApproachOn", a.p.pApproachOn, b.p.pApproachOn, 0, 1), speedShown(m[1]),
             shows(m[3], b.p.pApproachKmh) ? "" : "not the approach pattern",
             m[2] == "is at" ? (m[1] == m[3] ? "" : "the printed numbers differ") : relationHolds(m[1], ">", m[3])});
    }
    if (std::regex_match(text, m, RX("P approach off: " + speedIs + " is below the approach pattern " + speedIs))) {
        return all({expectChange("pApproachOn", a.p.pApproachOn, b.p.pApproachOn, 1, 0), speedShown(m[1]),
                    shows(m[2], b.p.pApproachKmh) ? "" : "not the approach pattern", relationHolds(m[1], "<", m[2])});
    }
    if (std::regex_match(text, m, RX("P approach off: Initialize reset P"))) {
        return all({expectChange("pApproachOn", a.p.pApproachOn, b.p.pApproachOn, 1, 0), byInitialize()});
    }
    if (std::regex_match(text, m, RX("P (active|inactive): (.*)"))) {
        bool slot = false;
        // True when any P limit slot is occupied.
        for (const PLimitSlot& s : b.p.pSlots) slot = slot || s.positionM != 0;
        std::string cause;
        if (m[2] == "in a P zone")
            cause = b.p.pZone != 0 ? "" : "not in a P zone";
        else if (m[2] == "a speed limit is armed")
            cause = slot ? "" : "no limit is armed";
        else if (m[2] == "out of the P zone, no limit armed")
            cause = b.p.pZone != 1 && !slot ? "" : "a zone or a limit holds";
        else if (m[2] == "Initialize reset P")
            cause = byInitialize();
        else
            cause = "no known cause";
        return all({expectChange("pActive", a.p.pActive, b.p.pActive, -1, m[1] == "active" ? 1 : 0), cause});
    }
    if (std::regex_match(text, m, RX("P override: (on|off) \\((.*)\\)"))) {
        const std::string why = m[2];
        std::string cause;
        if (why == "key 4")
            cause = isKey(c, 4) ? "" : "not key 4";
        else if (why == "its 60 s ran out")
            cause = c.entry == "Elapse" && a.p.pOverrideDeadlineMs != 0 && a.p.pOverrideDeadlineMs <= c.timeMs
                        ? ""
                        : "its time had not run out";
        else if (why == "the P end cleared it")
            cause = c.entry == "Elapse" && a.p.pEndM != 0 && b.p.pEndM == 0 ? "" : "no P end was passed";
        else if (why == "status flag 53 holds P reset")
            cause = b.f.atcFlag53 != 0 ? "" : "flag 53 is not set";
        else if (why == "Initialize reset P")
            cause = byInitialize();
        else
            cause = "no known cause";
        return all({expectChange("pOverrideOn", a.p.pOverrideOn, b.p.pOverrideOn, -1, m[1] == "on" ? 1 : 0), cause});
    }
    if (std::regex_match(text, m, RX("P zone left: (.*)"))) {
        // Copied because regex_match with smatch needs a string that outlives the match; this lets
        // m be reused for the inner match.
        const std::string why = m[1];
        std::string cause;
        if (std::regex_match(why, m, RX("the P end at " + num + " m was passed"))) {
            // The printed P end must be the one stored before the call, and the odometer after the
            // call must lie beyond it.
            cause = shows(m[1], a.p.pEndM) && b.b.odometer > a.p.pEndM ? "" : "the P end was not passed";
        } else if (why == "status flag 53 holds P reset") {
            cause = b.f.atcFlag53 != 0 ? "" : "flag 53 is not set";
        } else if (why == "P is off") {
            cause = b.b.pEnabled == 0 ? "" : "P is on";
        } else if (why == "Initialize reset P") {
            cause = byInitialize();
        } else {
            cause = "no known cause";
        }
        return all({expectChange("pZone", a.p.pZone, b.p.pZone, -1, 0), cause});
    }

    // Sn.
    if (std::regex_match(text, m, RX("Sn emergency brake: the alarm was not confirmed within 5 s"))) {
        // The deadline must be strictly before the frame's time. An alarm with a 6000 ms deadline
        // is still an alarm at 6000 and brakes at 6001.
        return all({expectChange("snState", a.sn.snState, b.sn.snState, 2, 1),
                    c.entry == "Elapse" && a.sn.snAlarmDeadlineMs < c.timeMs ? "" : "the deadline had not passed"});
    }
    if (std::regex_match(
            text, m,
            RX("(Sn alarm confirmed; |Sn emergency brake released by key 3; |Sn emergency brake released by "
               "Initialize; |Sn alarm ended by Initialize; )?Sn awaits its reset with key 1( after Initialize)?"))) {
        // The optional lead-in picks the cause. Without one, the line fails with "no cause named",
        // whatever the state change.
        const bool confirmed = text.rfind("Sn alarm confirmed", 0) == 0;
        const bool key3 = text.find("by key 3") != std::string::npos;
        const bool init = text.find("Initialize") != std::string::npos;
        std::string cause;
        if (confirmed)
            cause = c.entry == "KeyUp" && c.arg == 0 && a.sn.snState == 2 ? "" : "not key 0 released in an alarm";
        else if (key3)
            cause = isKey(c, 3) ? "" : "not key 3";
        else if (init)
            cause = byInitialize();
        else
            cause = "no cause named";
        // State 3 may be reached from any state.
        return all({expectChange("snState", a.sn.snState, b.sn.snState, -1, 3), cause});
    }
    if (std::regex_match(text, m, RX("Sn normal again: (.*)"))) {
        const std::string why = m[1];
        std::string cause;
        if (why == "reset with key 1")
            cause = isKey(c, 1) ? "" : "not key 1";
        else if (std::regex_match(why, RX("the P end at .* was passed")))
            cause = c.entry == "Elapse" && a.p.pEndM != 0 ? "" : "no P end was passed";
        else if (why == "status flag 53 holds Sn reset")
            cause = b.f.atcFlag53 != 0 ? "" : "flag 53 is not set";
        else
            cause = "no known cause: " + why;
        return all({expectChange("snState", a.sn.snState, b.sn.snState, -1, 0), cause});
    }
    if (std::regex_match(text, m, RX("Sn held reset in the P zone"))) {
        // The zone that holds Sn reset is zone 1. Any other zone value fails the claim.
        return all(
            {expectChange("snState", a.sn.snState, b.sn.snState, -1, 0), b.p.pZone == 1 ? "" : "not in P zone 1"});
    }

    // The modes beacons switch.
    if (std::regex_match(text, m,
                         RX("(P West variant|P dual slots) off: Initialize reset P|(Ps pairs work on set A): "
                            "Initialize reset Ps"))) {
        // The third alternative captures into m[2], leaving m[1] unmatched and equal to "".
        // Neither name then matches, and the Ps pair set is compared instead.
        const bool west = m[1] == "P West variant", dual = m[1] == "P dual slots";
        const double before = west ? a.p.pWestOn : dual ? a.p.pDualSlots : a.ps.psPairUsesB;
        const double after = west ? b.p.pWestOn : dual ? b.p.pDualSlots : b.ps.psPairUsesB;
        return all({expectChange("the mode", before, after, 1, 0), byInitialize()});
    }

    // EB.
    if (std::regex_match(
            text, m, RX("EB alarm: no driver activity for 60 s above 10 km/h; the emergency brake follows in 5 s"))) {
        // From state 0 to 2, above 10 km/h after the call, with the activity deadline reached.
        return all({expectChange("ebState", a.eb.ebState, b.eb.ebState, 0, 2),
                    b.b.speedKmh > 10 ? "" : "not above 10 km/h",
                    a.eb.ebDeadlineMs <= c.timeMs ? "" : "the deadline had not passed"});
    }
    if (std::regex_match(text, m, RX("EB emergency brake: no driver activity for 65 s above 10 km/h"))) {
        return all(
            {expectChange("ebState", a.eb.ebState, b.eb.ebState, -1, 1), b.b.speedKmh > 10 ? "" : "not above 10 km/h"});
    }
    if (std::regex_match(text, m, RX("EB released: the brake handle reached the emergency notch"))) {
        return all({expectChange("ebState", a.eb.ebState, b.eb.ebState, 1, 0),
                    c.entry == "SetBrake" && c.arg == b.c.emergencyNotch
                        ? ""
                        : "not the brake handle to the emergency notch"});
    }
    if (std::regex_match(text, m, RX("EB released: Initialize reset EB"))) {
        return all({expectChange("ebState", a.eb.ebState, b.eb.ebState, 1, 0), byInitialize()});
    }
    if (std::regex_match(text, m, RX("EB alarm ended: (.*)"))) {
        const std::string why = m[1];
        std::string cause;
        if (why == "10 km/h or slower")
            cause = c.entry == "Elapse" && b.b.speedKmh <= 10 ? "" : "not at 10 km/h or slower";
        else if (why == "Initialize reset EB")
            cause = byInitialize();
        else if (why.rfind("the driver's activity", 0) == 0) {
            // In a frame, the alarm ends by activity only if the train is still above 10 km/h and
            // the deadline now lies ahead of the frame's time.
            cause = c.entry == "Elapse" && b.b.speedKmh > 10 && a.eb.ebDeadlineMs > c.timeMs
                        ? ""
                        : "no activity re-armed it";
            // Outside a frame, the call itself must be one of the driver's entries.
            if (c.entry != "Elapse")
                cause = c.entry == "KeyDown" || c.entry == "HornBlow" || c.entry == "SetPower" ||
                                c.entry == "SetReverser" || c.entry == "SetBrake"
                            ? ""
                            : "not the driver's activity";
        } else
            cause = "no known cause";
        return all({expectChange("ebState", a.eb.ebState, b.eb.ebState, 2, 0), cause});
    }

    // A target reached, passed or cleared.
    if (std::regex_match(text, m, RX("(.*) cleared \\(was at " + num + " m\\)(.*)"))) {
        const Stored* s = named(m[1]);
        if (s == nullptr) return "names nothing stored: " + std::string(m[1]);
        return all({shows(m[2], s->get(a)) ? "" : "it was not at " + std::string(m[2]) + " m",
                    s->get(b) == 0 ? "" : "it is not cleared", checkInitialize(c, text)});
    }
    // Reached only when no pattern above matched the whole text.
    return "a line this check cannot read";
}

// --- What a beacon did ---------------------------------------------------------------------

// One part of a "->" line: what it says of which stored value.
std::string checkPart(const Call& c, const std::string& part, std::vector<const Stored*>& said) {
    const Snapshot &a = c.before, &b = c.after;
    std::smatch m;
    // A part names a stored value by its very words.
    auto say = [&](const std::string& words) -> const Stored* {
        // A part must use the stored value's words exactly, with nothing after them. Each name
        // found is recorded in said so that checkBeacon counts its change as spoken of.
        const Stored* s = named(words);
        if (s == nullptr || s->words != words) return nullptr;
        said.push_back(s);
        return s;
    };
    // The lazy name stops at the first " N km/h from" or " at". m[2] is the optional speed, m[3]
    // the position, m[4] the distance and m[5] the direction; for example, "P limit 7a 45 km/h
    // from 1200.0 m (300.0 m ahead)".
    if (std::regex_match(part, m,
                         RX("(.*?) (?:" + num + " km/h from|at) " + num + " m \\(" + num + " m (ahead|behind)\\)"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        const double x = s->get(b), ahead = x - b.b.odometer;
        return all(
            {shows(m[3], x) ? "" : "it is not at " + std::string(m[3]) + " m",
             shows(m[4], std::fabs(ahead)) ? "" : "not that far from the train",
             (m[5] == "ahead") == (ahead >= 0) ? "" : "ahead and behind confused",
             m[2].matched && !shows(m[2], s->with.empty() ? 0 : s->with[0](b)) ? "the speed is not stored" : ""});
    }
    if (std::regex_match(part, m, RX("(.*) released"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        // A release is a non-zero value before the call and zero after it.
        return s->get(a) != 0 && s->get(b) == 0 ? "" : "it was not released";
    }
    if (std::regex_match(part, m, RX("Ps stores code " + num + "(.*)"))) {
        say("Ps code");
        // A newly stored code starts with its distance at 0.
        return b.ps.psCode == number(m[1]) && b.ps.psCodeDistanceM == 0 ? "" : "not the stored code";
    }
    if (std::regex_match(part, m, RX("Ps uses up code " + num))) {
        say("Ps code");
        return a.ps.psCode == number(m[1]) && b.ps.psCode == 0 ? "" : "no such code was used up";
    }
    if (std::regex_match(part, m, RX("(.*) until " + num + " s \\(" + num + " s from now\\)"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        // Deadlines are stored in milliseconds and printed in seconds; for example, 6000 shows as
        // "6.0". The second number is measured from the current time and must not be negative.
        const double t = s->get(b) / 1000.0;
        return all({shows(m[2], t) ? "" : "not the stored deadline",
                    shows(m[3], (s->get(b) - b.b.nowMs) / 1000.0) ? "" : "not that far off",
                    t * 1000 >= b.b.nowMs ? "" : "a deadline in the past"});
    }
    if (std::regex_match(part, m, RX("(.*) started at " + num + " s"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        return shows(m[2], s->get(b) / 1000.0) ? "" : "not the stored start";
    }
    if (std::regex_match(part, m, RX("(.*) open for " + num + " m"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        // Windows are stored and printed in metres.
        return shows(m[2], s->get(b)) ? "" : "not the window's length";
    }
    if (std::regex_match(part, m, RX("(.*) (?:closed|ended|cleared)"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        // The value must end in this call: non-zero before and zero after.
        return s->get(b) == 0 && s->get(a) != 0 ? "" : "it did not end here";
    }
    if (std::regex_match(part, m,
                         RX("(.*?) " + num + "(?: km/h| per mille)? \\(was " + num + "(?: km/h| per mille)?\\)"))) {
        const Stored* s = say(m[1]);
        if (s == nullptr) return "names nothing stored";
        return all({shows(m[2], s->get(b)) ? "" : "not the stored value",
                    shows(m[3], s->get(a)) ? "" : "not the value before"});
    }
    // A decision a beacon changed, with its cause.
    struct Decision {
        const char* prefix;
        const char* stored;
        Get get;
        double value;
    };
    // Each part is tested against these prefixes in order, and the first that begins it decides. A
    // value of -1 accepts any result.
    const Decision decisions[] = {
        {"Sn alarm: ", "Sn", [](const Snapshot& x) { return x.sn.snState; }, 2},
        {"Sn confirmation deadline moved", "Sn confirmation deadline", [](const Snapshot& x) { return x.sn.snState; },
         2},
        {"Sn emergency brake: ", "Sn", [](const Snapshot& x) { return x.sn.snState; }, 1},
        {"P emergency brake: ", "P brake", [](const Snapshot& x) { return x.p.pBrake; }, 2},
        {"P service brake: ", "P brake", [](const Snapshot& x) { return x.p.pBrake; }, 1},
        {"P zone: P zone holding Sn reset", "P zone", [](const Snapshot& x) { return x.p.pZone; }, 1},
        {"P zone: P zone with Sn working", "P zone", [](const Snapshot& x) { return x.p.pZone; }, 2},
        {"P dual slots on", "P dual slots", [](const Snapshot& x) { return x.p.pDualSlots; }, 1},
        {"P West variant on", "P West variant", [](const Snapshot& x) { return x.p.pWestOn; }, 1},
        {"Ps cut-out: on", "Ps cut-out", [](const Snapshot& x) { return x.ps.psCutOut; }, 1},
        {"Ps cut-out: off", "Ps cut-out", [](const Snapshot& x) { return x.ps.psCutOut; }, 0},
        {"Ps brake", "Ps brake", [](const Snapshot& x) { return x.ps.psBrake; }, 1},
        {"Ps pairs work on set B", "Ps pair set", [](const Snapshot& x) { return x.ps.psPairUsesB; }, 1},
        {"Ps pairs work on set A", "Ps pair set", [](const Snapshot& x) { return x.ps.psPairUsesB; }, 0},
        {"Ps waiting speed", "Ps waiting speed", [](const Snapshot& x) { return x.ps.psPendingSlotKmh; }, -1},
    };
    for (const Decision& d : decisions) {
        if (part.rfind(d.prefix, 0) != 0) continue;
        say(d.stored);
        if (d.value >= 0 && d.get(b) != d.value) return std::string(d.stored) + " is not so after the call";
        // The new deadline is parsed from " to N s" and compared in seconds.
        if (std::string_view(d.prefix) == "Sn confirmation deadline moved") {
            said.push_back(named("Sn confirmation deadline"));
            if (!std::regex_match(part, m, RX(".* to " + num + " s.*")) ||
                !shows(m[1], b.sn.snAlarmDeadlineMs / 1000.0))
                return "not the new deadline";
        }
        // Raising an alarm also sets the confirmation deadline, so the deadline counts as said.
        if (std::string_view(d.stored) == "Sn" && d.value == 2) said.push_back(named("Sn confirmation deadline"));
        return {};
    }
    if (std::regex_match(part, m, RX("Ps code " + num + " again.*"))) {
        say("Ps code");
        // The same code must be stored both before and after, with its distance reset from
        // non-zero to zero.
        return a.ps.psCode == number(m[1]) && b.ps.psCode == number(m[1]) && b.ps.psCodeDistanceM == 0 &&
                       a.ps.psCodeDistanceM != 0
                   ? ""
                   : "the code was not stored again";
    }
    if (std::regex_match(part, m, RX("(P dual slots|P West variant) off"))) {
        const Stored* s = say(m[1]);
        return s->get(a) != 0 && s->get(b) == 0 ? "" : "it was not on";
    }
    return "a part this check cannot read: " + part;
}

std::string checkBeacon(const Call& c, const std::string& text) {
    // A "->" line must follow a beacon call.
    if (c.entry != "SetBeaconData") return "follows " + c.entry + ", not a beacon";
    std::string effect;
    // This phrasing is treated as "nothing changes", and the completeness checks below still run.
    if (text.rfind("no system acts on it (", 0) == 0) {
        effect = "nothing changes";
    } else {
        // The effect is everything after the first ": ".
        const size_t colon = text.find(": ");
        if (colon == std::string::npos) return "no effect given";
        effect = text.substr(colon + 2);
    }
    std::vector<const Stored*> said;
    // The reason given in parentheses is itself checked against zone 1 and an snEnabled of exactly
    // 1.
    if (effect == "nothing changes (Sn is held reset in the P zone)" &&
        (c.after.p.pZone != 1 || c.after.b.snEnabled != 1)) {
        return "Sn is not held reset in a P zone";
    }
    if (effect.rfind("nothing changes", 0) != 0) {
        size_t from = 0;
        // The effect is split on "; ", so "A; B" gives the parts "A" and "B". After the last part,
        // from passes the end and the loop stops. An empty effect gives one empty part, which
        // cannot be read.
        while (from <= effect.size()) {
            size_t to = effect.find("; ", from);
            if (to == std::string::npos) to = effect.size();
            const std::string problem = checkPart(c, effect.substr(from, to - from), said);
            if (!problem.empty()) return effect.substr(from, to - from) + ": " + problem;
            from = to + 2;
        }
    }
    // Every stored value that changed must have been named by some part. Pointers are compared,
    // which works because the table is never rebuilt.
    for (const Stored& s : stored()) {
        if (!changedIn(s, c)) continue;
        bool covered = false;
        for (const Stored* t : said) covered = covered || t == &s;
        if (!covered) return s.words + " changed and the line does not say so";
    }
    // Every other byte of the records must also be unchanged.
    const std::string rest = restChange(c);
    return rest.empty() ? "" : rest + " and the line does not say so";
}

// The decisions a line after a frame or a driver's event must speak of when they change.
struct Watched {
    const char* name;
    // Matched against the "why:" text with "why: " removed. "Sn" begins every Sn sentence, so any
    // Sn line counts.
    const char* prefixes;  // "|"-separated starts of the lines that speak of it
    Get get;
};

// Each decision here is checked after calls other than beacons and the setup entries.
const Watched watched[] = {
    {"Ps brake", "Ps emergency brake", [](const Snapshot& x) { return x.ps.psBrake; }},
    {"Ps approach warning", "Ps approach warning", [](const Snapshot& x) { return x.ps.psApproachWarn; }},
    {"Ps pattern lamp", "Ps pattern", [](const Snapshot& x) { return x.ps.psPatternActive; }},
    {"P brake", "P service brake|P emergency brake|P brake", [](const Snapshot& x) { return x.p.pBrake; }},
    {"P approach", "P approach", [](const Snapshot& x) { return x.p.pApproachOn; }},
    {"P active", "P active|P inactive", [](const Snapshot& x) { return x.p.pActive; }},
    {"P override", "P override", [](const Snapshot& x) { return x.p.pOverrideOn; }},
    {"P zone", "P zone", [](const Snapshot& x) { return x.p.pZone; }},
    {"Sn", "Sn", [](const Snapshot& x) { return x.sn.snState; }},
    {"EB", "EB", [](const Snapshot& x) { return x.eb.ebState; }},
};

}  // namespace

// Returns one verdict per explanation line, followed by one for each watched decision that changed
// without a line to explain it.
std::vector<Verdict> checkLog(const std::string& log, const std::vector<Call>& calls) {
    std::vector<Verdict> verdicts;
    // The "why:" texts of each call, indexed like calls, for the completeness pass.
    std::vector<std::vector<std::string>> whyOf(calls.size());
    size_t call = 0;
    bool explaining = false;  // the log has the module's view
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        while (call + 1 < calls.size() && calls[call + 1].offset <= at) ++call;
        at = end + 1;
        // The first 32 characters of each line are skipped before the text is read. Lines no
        // longer than that, and logs without calls, are passed over.
        if (line.size() < 33 || calls.empty()) continue;
        const std::string text = line.substr(32);
        const bool why = text.rfind("why: ", 0) == 0, beacon = text.rfind("-> ", 0) == 0;
        if (!why && !beacon) continue;
        explaining = true;
        const Call& c = calls[call];
        // In a frame, the speed is the frame's magnitude; otherwise it is the speed recorded after
        // the call.
        const double v = c.entry == "Elapse" ? std::fabs(c.speed) : c.after.b.speedKmh;
        // substr(5) drops "why: " and substr(3) drops "-> ".
        std::string problem = why ? checkWhy({c, v}, text.substr(5)) : checkBeacon(c, text.substr(3));
        if (why) whyOf[call].push_back(text.substr(5));
        verdicts.push_back({line, problem});
    }
    // A log with no explanation lines gets no completeness pass, so it yields no verdicts.
    if (!explaining) return verdicts;
    // Every decision a frame or a driver's event changed has its line.
    for (size_t k = 0; k < calls.size(); ++k) {
        const Call& c = calls[k];
        // Beacons are covered by checkBeacon, and the setup and teardown entries are not checked.
        if (c.entry == "SetBeaconData" || c.entry == "Load" || c.entry == "SetVehicleSpec" || c.entry == "Dispose")
            continue;
        for (const Watched& w : watched) {
            // differs treats two NaNs as the same value, so a decision that stays NaN is not
            // reported.
            if (!differs(w.get(c.before), w.get(c.after))) continue;
            // Sn held reset while it is off says nothing.
            if (std::string_view(w.name) == "Sn" && c.after.b.snEnabled == 0) continue;
            bool said = false;
            std::string prefixes = w.prefixes;
            for (const std::string& line : whyOf[k]) {
                size_t from = 0;
                // Splits the "|"-separated prefixes in the same way checkBeacon splits parts on ";
                // ".
                while (from <= prefixes.size()) {
                    size_t to = prefixes.find('|', from);
                    if (to == std::string::npos) to = prefixes.size();
                    said = said || line.rfind(prefixes.substr(from, to - from), 0) == 0;
                    from = to + 1;
                }
            }
            if (!said) {
                // No log line exists for this verdict, so its line names the call and its time
                // instead.
                verdicts.push_back({"(" + c.entry + " at " + std::to_string(c.after.b.nowMs) + " ms)",
                                    std::string(w.name) + " changed and no line says why"});
            }
        }
    }
    return verdicts;
}

}  // namespace corvane::why
