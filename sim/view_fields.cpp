/*
 * Builds, once per process, the table of named fields that can be read from a ModuleView, and the
 * list of braking targets that pair those fields, and formats field values as text. buildFields
 * registers every field with a name, unit, wording, kind and a reader function that takes an
 * index, so one reader serves all slots of the same kind; state fields also carry a table of value
 * names. buildTargets resolves fields by name through findViewField, which searches viewFields, so
 * the field table exists before the targets are built. readAll evaluates every field in table
 * order, giving one value per field aligned by index with viewFields().
 */
#include "view_fields.h"

#include <cstdio>
#include <iterator>

#include "plugin/module_view_layout.h"

namespace corvane::sim {

namespace {

using K = FieldKind;

// In each name table the index is the value read, so onOff maps 0 to "off" and 1 to "on"; describe
// falls back to the plain number for a value outside the table.
constexpr const char* onOff[] = {"off", "on"};
constexpr const char* psBrakeNames[] = {"none", "emergency braking"};
constexpr const char* pBrakeNames[] = {"none", "service braking", "emergency braking"};
constexpr const char* pZoneNames[] = {"none", "P zone holding Sn reset", "P zone with Sn working"};
constexpr const char* pModeNames[] = {"off", "mode 1 (emergency)", "mode 2 (service)"};
constexpr const char* snStateNames[] = {"normal", "emergency braking", "alarm", "confirmed, awaiting reset"};
constexpr const char* ebStateNames[] = {"idle", "tripped (emergency braking)", "alarm"};
constexpr const char* pairSetNames[] = {"set A", "set B"};

// The order of the stored P slots, as the governing patterns take them.
constexpr const char* pSlotNames[pSlotCount] = {"6a", "6b", "7a", "8a", "9a", "10a", "7b", "8b", "9b", "10b"};

// add stores no name table (null, count 0), so describe prints such fields as numbers with their
// unit; state deduces N from the array it is given, so valueCount always equals the table's
// length, and it gives state fields an empty unit.
struct Builder {
    std::vector<ViewField> fields;

    // The reader is a plain function pointer, so only captureless lambdas convert to it; the slot
    // number therefore travels as INDEX and comes back as the reader's second argument instead of
    // being captured.
    void add(std::string name, const char* unit, std::string words, K kind, double (*read)(const ModuleView&, int),
             int index = 0) {
        fields.push_back({std::move(name), unit, std::move(words), kind, read, index, nullptr, 0});
    }
    template <size_t N>
    void state(std::string name, std::string words, double (*read)(const ModuleView&, int),
               const char* const (&names)[N]) {
        fields.push_back({std::move(name), "", std::move(words), K::state, read, 0, names, static_cast<int>(N)});
    }
};

std::vector<ViewField> buildFields() {
    Builder b;
    // Basics.
    b.add("odometer", "m", "odometer", K::number, [](const ModuleView& v, int) { return v.basics->odometer; });
    // Integer members are widened with double(...) because every reader returns double.
    b.add("line.max", "km/h", "line maximum", K::speed,
          [](const ModuleView& v, int) { return double(v.basics->maxSpeedKmh); });

    // Ps: its decisions, the governing speeds, then each target with its pattern.
    b.state(
        "ps.on", "Ps", [](const ModuleView& v, int) { return double(v.basics->psEnabled); }, onOff);
    b.state(
        "ps.brake", "Ps brake", [](const ModuleView& v, int) { return double(v.ps->psBrake); }, psBrakeNames);
    b.state(
        "ps.active", "Ps pattern", [](const ModuleView& v, int) { return double(v.ps->psPatternActive); }, onOff);
    b.state(
        "ps.warning", "Ps approach warning", [](const ModuleView& v, int) { return double(v.ps->psApproachWarn); },
        onOff);
    b.add("ps.pattern", "km/h", "Ps governing pattern", K::speed,
          [](const ModuleView& v, int) { return v.ps->psPatternKmh; });
    b.add("ps.warn", "km/h", "Ps warning speed", K::speed, [](const ModuleView& v, int) { return v.ps->psWarnKmh; });
    b.state(
        "ps.cutOut", "Ps cut-out", [](const ModuleView& v, int) { return double(v.ps->psCutOut); }, onOff);
    b.add("ps.code", "", "Ps code register", K::number, [](const ModuleView& v, int) { return double(v.ps->psCode); });
    b.add("ps.codeDistance", "m", "Ps coil spacing count", K::number,
          [](const ModuleView& v, int) { return v.ps->psCodeDistanceM; });
    b.state(
        "ps.pairSet", "Ps pairs work on", [](const ModuleView& v, int) { return double(v.ps->psPairUsesB); },
        pairSetNames);
    b.add("ps.waitingSpeed", "km/h", "Ps waiting speed", K::speed,
          [](const ModuleView& v, int) { return double(v.ps->psPendingSlotKmh); });
    b.add("ps.fixedLimitA", "km/h", "Ps fixed limit A", K::speed,
          [](const ModuleView& v, int) { return double(v.ps->psFixedLimitAKmh); });
    b.add("ps.fixedLimitB", "km/h", "Ps fixed limit B", K::speed,
          [](const ModuleView& v, int) { return double(v.ps->psFixedLimitBKmh); });
    b.add("ps.gradeA", "per mille", "Ps gradient of set A", K::number,
          [](const ModuleView& v, int) { return double(v.ps->psGradeA); });
    b.add("ps.gradeB", "per mille", "Ps gradient of set B", K::number,
          [](const ModuleView& v, int) { return double(v.ps->psGradeB); });
    b.add("ps.longTargetA", "m", "Ps long target A", K::position,
          [](const ModuleView& v, int) { return v.ps->psLongTargetAM; });
    b.add("ps.longPatternA", "km/h", "Ps long pattern A", K::speed,
          [](const ModuleView& v, int) { return v.ps->psLongPatternAKmh; });
    b.add("ps.longTargetB", "m", "Ps long target B", K::position,
          [](const ModuleView& v, int) { return v.ps->psLongTargetBM; });
    b.add("ps.longPatternB", "km/h", "Ps long pattern B", K::speed,
          [](const ModuleView& v, int) { return v.ps->psLongPatternBKmh; });
    b.add("ps.stopTargetA", "m", "Ps stop target A", K::position,
          [](const ModuleView& v, int) { return v.ps->psStopTargetAM; });
    b.add("ps.stopPatternA", "km/h", "Ps stop pattern A", K::speed,
          [](const ModuleView& v, int) { return v.ps->psStopPatternAKmh; });
    b.add("ps.stopTargetB", "m", "Ps stop target B", K::position,
          [](const ModuleView& v, int) { return v.ps->psStopTargetBM; });
    b.add("ps.stopPatternB", "km/h", "Ps stop pattern B", K::speed,
          [](const ModuleView& v, int) { return v.ps->psStopPatternBKmh; });
    b.add("ps.creepEnd", "m", "Ps creep zone end", K::position,
          [](const ModuleView& v, int) { return v.ps->psCreepEndM; });
    b.add("ps.creepPattern", "km/h", "Ps creep pattern", K::speed,
          [](const ModuleView& v, int) { return v.ps->psCreepPatternKmh; });
    // Ps slot names count from 1 while the arrays count from 0, so "ps.slot3.speed" reads
    // psSlotKmh[2].
    for (int n = 0; n < psSlotCount; ++n) {
        const std::string slot = "ps.slot" + std::to_string(n + 1);
        const std::string words = "Ps slot " + std::to_string(n + 1);
        b.add(
            slot + ".target", "m", words, K::position,
            [](const ModuleView& v, int i) { return v.ps->psSlotTargetM[i]; }, n);
        b.add(
            slot + ".speed", "km/h", words + " speed", K::speed,
            [](const ModuleView& v, int i) { return double(v.ps->psSlotKmh[i]); }, n);
        b.add(
            slot + ".pattern", "km/h", words + " pattern", K::speed,
            [](const ModuleView& v, int i) { return v.ps->psSlotPatternKmh[i]; }, n);
    }

    // P.
    b.state(
        "p.mode", "P", [](const ModuleView& v, int) { return double(v.basics->pEnabled); }, pModeNames);
    b.state(
        "p.brake", "P brake", [](const ModuleView& v, int) { return double(v.p->pBrake); }, pBrakeNames);
    b.state(
        "p.active", "P active", [](const ModuleView& v, int) { return double(v.p->pActive); }, onOff);
    b.state(
        "p.approach", "P approach", [](const ModuleView& v, int) { return double(v.p->pApproachOn); }, onOff);
    b.state(
        "p.override", "P override", [](const ModuleView& v, int) { return double(v.p->pOverrideOn); }, onOff);
    b.state(
        "p.zone", "P zone", [](const ModuleView& v, int) { return double(v.p->pZone); }, pZoneNames);
    b.add("p.pattern", "km/h", "P governing pattern", K::speed,
          [](const ModuleView& v, int) { return v.p->pPatternKmh; });
    b.add("p.approachPattern", "km/h", "P approach pattern", K::speed,
          [](const ModuleView& v, int) { return v.p->pApproachKmh; });
    b.add("p.release", "km/h", "P release speed", K::speed,
          [](const ModuleView& v, int) { return double(v.p->pReleaseKmh); });
    b.add("p.end", "m", "P end", K::position, [](const ModuleView& v, int) { return v.p->pEndM; });
    b.add("p.overrunEnd", "m", "P overrun zone end", K::position,
          [](const ModuleView& v, int) { return v.p->pOverrunEndM; });
    b.add("p.stopNumber", "", "P stop number", K::number,
          [](const ModuleView& v, int) { return double(v.p->pStopId); });
    b.state(
        "p.dualSlots", "P dual slots", [](const ModuleView& v, int) { return double(v.p->pDualSlots); }, onOff);
    b.state(
        "p.west", "P West variant", [](const ModuleView& v, int) { return double(v.p->pWestOn); }, onOff);
    b.add("p.stopTarget", "m", "P stop target", K::position,
          [](const ModuleView& v, int) { return v.p->pStopTargetM; });
    b.add("p.stopPattern", "km/h", "P stop pattern", K::speed,
          [](const ModuleView& v, int) { return v.p->pStopBrakeKmh; });
    // P slots are named from pSlotNames rather than numbered; n = 6 gives "p.slot7b.limit", which
    // reads pSlots[6].limitKmh.
    for (int n = 0; n < pSlotCount; ++n) {
        const std::string slot = std::string("p.slot") + pSlotNames[n];
        const std::string words = std::string("P limit ") + pSlotNames[n];
        b.add(
            slot + ".position", "m", words, K::position,
            [](const ModuleView& v, int i) { return v.p->pSlots[i].positionM; }, n);
        b.add(
            slot + ".limit", "km/h", words + " speed", K::speed,
            [](const ModuleView& v, int i) { return double(v.p->pSlots[i].limitKmh); }, n);
        b.add(
            slot + ".pattern", "km/h", words + " pattern", K::speed,
            [](const ModuleView& v, int i) { return v.p->pSlots[i].brakeKmh; }, n);
    }

    // Sn.
    b.state(
        "sn.state", "Sn", [](const ModuleView& v, int) { return double(v.sn->snState); }, snStateNames);
    // The deadline fields hold millisecond times read from the Sn block.
    b.add("sn.alarmDeadline", "ms", "Sn confirmation deadline", K::deadline,
          [](const ModuleView& v, int) { return double(v.sn->snAlarmDeadlineMs); });
    b.add("sn.gateA", "ms", "Sn timing gate of type 12", K::deadline,
          [](const ModuleView& v, int) { return double(v.sn->snGateDeadlineAMs); });
    b.add("sn.gateB", "ms", "Sn timing gate of types 55 and 50", K::deadline,
          [](const ModuleView& v, int) { return double(v.sn->snGateDeadlineBMs); });
    b.add("sn.gateStart", "ms", "Sn gate 60", K::deadline,
          [](const ModuleView& v, int) { return double(v.sn->snGateStartMs); });
    // The pair windows are read from basics, although they are listed under Sn.
    b.add("sn.windowA", "m", "pair window of type 12", K::length,
          [](const ModuleView& v, int) { return v.basics->snWindowAM; });
    b.add("sn.windowB", "m", "pair window of type 55", K::length,
          [](const ModuleView& v, int) { return v.basics->snWindowBM; });
    b.add("sn.windowC", "m", "pair window of type 50", K::length,
          [](const ModuleView& v, int) { return v.basics->snWindowCM; });

    // EB.
    b.state(
        "eb.state", "EB", [](const ModuleView& v, int) { return double(v.eb->ebState); }, ebStateNames);
    b.add("eb.deadline", "ms", "EB activity deadline", K::deadline,
          [](const ModuleView& v, int) { return double(v.eb->ebDeadlineMs); });
    // The order of the add and state calls above is the order of viewFields() and of the values
    // readAll returns.
    return b.fields;
}

std::vector<ViewTarget> buildTargets() {
    std::vector<ViewTarget> targets;
    // A target pairs a position field with a pattern field and an optional limit field, which is
    // null when LIMIT is empty; findViewField also gives null for any name that is not in the
    // table.
    auto add = [&targets](const char* system, const std::string& position, const std::string& pattern,
                          const std::string& limit) {
        targets.push_back(
            {system, findViewField(position), findViewField(pattern), limit.empty() ? nullptr : findViewField(limit)});
    };
    // Long targets, stop targets and the creep zone have no limit field, so their LIMIT is empty.
    for (const char* set : {"A", "B"})
        add("Ps", std::string("ps.longTarget") + set, std::string("ps.longPattern") + set, "");
    for (const char* set : {"A", "B"})
        add("Ps", std::string("ps.stopTarget") + set, std::string("ps.stopPattern") + set, "");
    add("Ps", "ps.creepEnd", "ps.creepPattern", "");
    // The names are built from 1, matching the Ps slot names buildFields created.
    for (int n = 1; n <= psSlotCount; ++n) {
        const std::string slot = "ps.slot" + std::to_string(n);
        add("Ps", slot + ".target", slot + ".pattern", slot + ".speed");
    }
    add("P", "p.stopTarget", "p.stopPattern", "");
    // P targets follow pSlotNames, the same order in which their fields were added.
    for (const char* name : pSlotNames) {
        const std::string slot = std::string("p.slot") + name;
        add("P", slot + ".position", slot + ".pattern", slot + ".limit");
    }
    return targets;
}

}  // namespace

// Always one decimal place: 7 gives "7.0" and 92.46 gives "92.5".
std::string fixed1(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string ViewField::describe(double v) const {
    // A value name is used only for a whole number inside the table: snState 2.0 gives "alarm",
    // while 1.5 or 4 print through "%g"; a unit follows after a space, as in "12.5 km/h", and "%g"
    // keeps six significant digits, so 1234567 prints "1.23457e+06".
    if (valueNames != nullptr && v >= 0 && v < valueCount && v == static_cast<int>(v)) {
        return valueNames[static_cast<int>(v)];
    }
    char text[48];
    std::snprintf(text, sizeof text, "%g", v);
    return *unit ? std::string(text) + " " + unit : std::string(text);
}

const std::vector<ViewField>& viewFields() {
    // The function-local static is built on the first call and never changed afterwards, so the
    // pointers that findViewField returns stay valid.
    static const std::vector<ViewField> fields = buildFields();
    return fields;
}

const ViewField* findViewField(std::string_view name) {
    // Linear search for an exact match, in table order; null when no field has that name.
    for (const ViewField& f : viewFields()) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

const std::vector<ViewTarget>& viewTargets() {
    // Built on the first call; building it calls findViewField, and through it viewFields, so the
    // field table is ready first.
    static const std::vector<ViewTarget> targets = buildTargets();
    return targets;
}

std::vector<double> readAll(const ModuleView& view) {
    std::vector<double> values;
    // Reserving one slot per field means the loop below never reallocates.
    values.reserve(viewFields().size());
    for (const ViewField& f : viewFields()) values.push_back(f.value(view));
    return values;
}

}  // namespace corvane::sim
