// The one description of the module's decisions as corvane-sim reads them from the module's
// view (plugin/module_view.h): every value by name, unit and words, read straight from the
// module's own state. The event log, the chart, `expect` and the tests all read it here, and a
// report serialises it as it stands: for each field its name, unit and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/module_view.h"

namespace corvane::sim {

// What a value is, for how the log words its changes.
enum class FieldKind : uint8_t {
    position,  // an odometer position in metres; 0: none
    speed,     // km/h
    deadline,  // a time of the host's clock in ms; 0: none
    length,    // metres still to run; 0: none
    state,     // a state or a flag, with the names of its values
    number,    // a plain number (code, gradient)
};

struct ViewField {
    std::string name;   // as `expect` names it: "ps.pattern", "ps.slot3.target", "p.slot7a.limit"
    const char* unit;   // "m", "km/h", "ms", "per mille" or ""
    std::string words;  // as the log says it: "Ps long target A"
    FieldKind kind;
    double (*read)(const ModuleView& view, int index);
    int index;                      // the slot or set READ takes
    const char* const* valueNames;  // of a state: the name of value 0, 1, ...; null: none
    int valueCount;

    double value(const ModuleView& view) const { return read(view, index); }
    // A state's value by name ("emergency braking"), else the number with its unit.
    std::string describe(double value) const;
};

// Every field, grouped by system: basics, Ps, P, Sn, EB.
const std::vector<ViewField>& viewFields();

// The field of that name, or null.
const ViewField* findViewField(std::string_view name);

// A target a pattern brakes towards: where it lies and its pattern at the train, and for a
// speed limit the speed it brings. Both fields are in viewFields().
struct ViewTarget {
    const char* system;  // "Ps" or "P"
    const ViewField* position;
    const ViewField* pattern;
    const ViewField* limit;  // the limit's speed; null for a stop
};

// The targets of Ps (long and stop targets, creep zone, slots) and P (stop target, limit slots),
// in the order of the fields.
const std::vector<ViewTarget>& viewTargets();

// All values of VIEW in the order of viewFields().
std::vector<double> readAll(const ModuleView& view);

// "%.1f" and friends for the log and the chart.
std::string fixed1(double value);

}  // namespace corvane::sim
