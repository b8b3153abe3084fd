#include "report/report_page.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "build_identity.h"
#include "core/cab_elements.h"
#include "plot.h"
#include "report/report_assets.h"
#include "view_fields.h"

namespace corvane::sim {

namespace {

static_assert(std::endian::native == std::endian::little, "the page reads the arrays as little-endian");

// The page's data as JSON, written by hand: a long drive is some megabytes of it.
class Json {
public:
    std::string text;

    void key(std::string_view name) {
        separate();
        quoted(name);
        text += ':';
        fresh_ = true;  // the member's value follows without a comma
    }
    void open(char bracket) {
        separate();
        text += bracket;
        fresh_ = true;
    }
    void close(char bracket) {
        text += bracket;
        fresh_ = false;
    }
    // JSON has no infinities and no NaN: the page reads these as the strings "Infinity",
    // "-Infinity" and "NaN" (a host may send an infinite speed, which makes the odometer
    // infinite, and an infinite one going back makes it NaN).
    void value(double v) {
        if (!std::isfinite(v)) {
            value(std::string_view(std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity"));
            return;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", v);
        separate();
        text += buffer;
    }
    void null() {
        separate();
        text += "null";
    }
    void value(int64_t v) {
        separate();
        text += std::to_string(v);
    }
    void value(std::string_view s) {
        separate();
        quoted(s);
    }
    // "NAME": VALUE
    template <typename Value>
    void member(std::string_view name, const Value& v) {
        key(name);
        value(v);
    }
    // [A, B, ...]
    template <typename... Values>
    void row(const Values&... values) {
        open('[');
        (value(values), ...);
        close(']');
    }

    // The bytes of VALUES in base64: the page decodes them into a typed array.
    template <typename T>
    void base64(const std::vector<T>& values) {
        constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const size_t size = values.size() * sizeof(T);
        std::vector<unsigned char> bytes(size);
        if (size > 0) std::memcpy(bytes.data(), values.data(), size);
        separate();
        text += '"';
        text.reserve(text.size() + (size + 2) / 3 * 4 + 1);
        for (size_t k = 0; k < size; k += 3) {
            const uint32_t n = uint32_t{bytes[k]} << 16 | (k + 1 < size ? uint32_t{bytes[k + 1]} << 8 : 0) |
                               (k + 2 < size ? uint32_t{bytes[k + 2]} : 0);
            text += digits[n >> 18 & 63];
            text += digits[n >> 12 & 63];
            text += k + 1 < size ? digits[n >> 6 & 63] : '=';
            text += k + 2 < size ? digits[n & 63] : '=';
        }
        text += '"';
    }

private:
    // A comma before each value of an array or member of an object but the first.
    void separate() {
        if (!fresh_) text += ',';
        fresh_ = false;
    }
    // A string; '<' is escaped so that no "</script>" ends the page's data early.
    void quoted(std::string_view s) {
        text += '"';
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += c;
            } else if (u < 0x20 || c == '<') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                text += escaped;
            } else {
                text += c;
            }
        }
        text += '"';
    }

    bool fresh_ = true;
};

// NAME: [...], each item written by WRITE.
template <typename Items, typename Write>
void list(Json& j, std::string_view name, const Items& items, Write write) {
    j.key(name);
    j.open('[');
    for (const auto& item : items) write(item);
    j.close(']');
}

// STEP, VALUE, STEP, VALUE, ...: each frame as the step from the change before (from frame 0
// for the first), which keeps a long drive's lists short; the page adds them up.
void changes(Json& j, std::string_view name, const std::vector<FrameChange>& changes) {
    uint32_t frame = 0;
    list(j, name, changes, [&](const FrameChange& c) {
        j.value(int64_t{c.frame} - frame);
        j.value(int64_t{c.value});
        frame = c.frame;
    });
}

// Whether every value of CHANGES is a whole number that a double holds exactly, steps
// between them included.
bool wholeNumbers(const std::vector<ViewChange>& changes) {
    return std::all_of(changes.begin(), changes.end(), [](const ViewChange& c) {
        return std::fabs(c.value) < 0x1p50 && c.value == std::trunc(c.value);
    });
}

// STEP, VALUE, ... of a value of the module's view, as changes() writes them. NONE: NaN means
// no value (null). STEPS: the values too as steps from the one before (whole numbers only:
// timers that move every frame).
void viewChanges(Json& j, std::string_view name, const std::vector<ViewChange>& changes, bool none = false,
                 bool steps = false) {
    uint32_t frame = 0;
    double value = 0.0;
    list(j, name, changes, [&](const ViewChange& c) {
        j.value(int64_t{c.frame} - frame);
        frame = c.frame;
        if (none && std::isnan(c.value)) {
            j.null();
        } else if (steps) {
            j.value(static_cast<int64_t>(c.value - value));
            value = c.value;
        } else {
            j.value(c.value);
        }
    });
}

// The module's decisions: each field of its view with its name, unit, words and changes, the
// targets (system and the indices of their fields) and the permitted speed; nothing of them
// when the module offered no view.
void decisions(Json& j, const DriveData& d) {
    if (d.decisions.empty()) return;
    const std::vector<ViewField>& fields = viewFields();
    list(j, "decisions", fields, [&](const ViewField& f) {
        const size_t i = static_cast<size_t>(&f - fields.data());
        j.open('{');
        j.member("name", f.name);
        j.member("unit", std::string_view(f.unit));
        j.member("words", f.words);
        j.member("state", int64_t{f.kind == FieldKind::state});
        if (f.valueNames != nullptr) {
            j.key("values");
            j.open('[');
            for (int n = 0; n < f.valueCount; ++n) j.value(std::string_view(f.valueNames[n]));
            j.close(']');
        }
        // The odometer moves every frame and the page has the train's place: kept once.
        static const std::vector<ViewChange> none;
        const std::vector<ViewChange>& changes = f.name == "odometer" ? none : d.decisions[i];
        const bool steps = wholeNumbers(changes);
        if (steps) j.member("steps", int64_t{1});
        viewChanges(j, "changes", changes, false, steps);
        j.close('}');
    });
    const std::vector<ViewTarget>& targets = viewTargets();
    auto index = [&](const ViewField* f) { return f == nullptr ? int64_t{-1} : int64_t{f - fields.data()}; };
    list(j, "targets", targets, [&](const ViewTarget& t) {
        j.row(std::string_view(t.system), index(t.position), index(t.pattern), index(t.limit));
    });
    viewChanges(j, "permitted", d.permitted, true);  // NaN: no system supervises a speed
}

// The elements of a host array that ever showed something other than 0, by index.
void elementChanges(Json& j, std::string_view name, const std::vector<std::vector<FrameChange>>& elements) {
    j.key(name);
    j.open('{');
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::vector<FrameChange>& list = elements[i];
        if (list.empty() || (list.size() == 1 && list[0].value == 0)) continue;
        changes(j, std::to_string(i), list);
    }
    j.close('}');
}

void run(Json& j, const ReportRun& r) {
    const DriveData& d = *r.drive;
    j.open('{');
    j.member("label", r.label);
    j.member("message", r.message);
    j.member("alike", d.alike);
    j.member("barGauge", d.barFullGauge);
    j.member("barNumber", int64_t{d.barFullNumber});
    j.member("brakeNotches", int64_t{d.brakeNotches});
    j.key("systems");
    j.open('[');
    for (bool on : {d.systems.ps, d.systems.p, d.systems.sn}) j.value(int64_t{on});
    j.close(']');
    j.member("frames", static_cast<int64_t>(d.timeMs.size()));
    // The times as steps from the frame before when they fit 16 bits (they do but for long
    // pauses): half the size.
    std::vector<int16_t> steps;
    steps.reserve(d.timeMs.size());
    for (size_t k = 1; k < d.timeMs.size(); ++k) {
        const int64_t step = int64_t{d.timeMs[k]} - d.timeMs[k - 1];
        if (step < INT16_MIN || step > INT16_MAX) break;
        steps.push_back(static_cast<int16_t>(step));
    }
    if (!d.timeMs.empty() && steps.size() + 1 == d.timeMs.size()) {
        j.member("t0", int64_t{d.timeMs[0]});
        j.key("dt");
        j.base64(steps);
    } else {
        j.key("t");
        j.base64(d.timeMs);
    }
    j.key("v");
    j.base64(d.speedKmh);
    // The place only where the page cannot add it up from the speed and the time as the run did.
    if (d.positionFromSpeed) {
        j.member("xFromSpeed", int64_t{1});
    } else {
        j.key("x");
        j.base64(d.positionM);
    }
    changes(j, "brake", d.brake);
    changes(j, "power", d.power);
    changes(j, "reverser", d.reverser);
    changes(j, "driverBrake", d.driverBrake);
    elementChanges(j, "panel", d.panel);
    elementChanges(j, "sound", d.sound);
    decisions(j, d);

    list(j, "events", d.events, [&](const DriveData::Event& e) {
        j.row(int64_t{e.frame}, int64_t{e.timeMs}, e.positionM, e.speedKmh, int64_t{e.systems}, e.text);
    });
    list(j, "beacons", d.beacons, [&](const DriveData::Beacon& b) {
        j.row(int64_t{b.frame}, b.positionM, int64_t{b.system}, b.name, b.description);
    });
    list(j, "keys", d.keys, [&](const DriveData::Key& k) {
        j.value(int64_t{k.frame});
        j.value(int64_t{k.key});
    });
    list(j, "interventions", d.interventions, [&](const DriveData::Intervention& in) {
        j.row(int64_t{in.from}, int64_t{in.to}, int64_t{in.emergency}, in.cause);
    });
    list(j, "failures", d.failures, [&](const DriveData::Failure& f) { j.row(int64_t{f.frame}, f.message); });
    j.close('}');
}

// The cab's elements by index, as the event log names them.
void elementNames(Json& j) {
#define CORVANE_ELEMENT_JSON(name, index, words) \
    j.key(#index);                               \
    j.value(words);
    j.key("panel");
    j.open('{');
    CORVANE_PANEL_ELEMENTS(CORVANE_ELEMENT_JSON)
    j.close('}');
    j.key("sound");
    j.open('{');
    CORVANE_SOUND_ELEMENTS(CORVANE_ELEMENT_JSON)
    j.close('}');
#undef CORVANE_ELEMENT_JSON
}

// TEMPLATE with each {{NAME}} replaced by its text.
std::string fill(std::string_view page, std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
    std::string out;
    out.reserve(page.size());
    for (size_t at = 0;;) {
        const size_t open = page.find("{{", at);
        if (open == std::string_view::npos) {
            out += page.substr(at);
            return out;
        }
        const size_t close = page.find("}}", open);
        out += page.substr(at, open - at);
        const std::string_view name = page.substr(open + 2, close - open - 2);
        for (const auto& [key, text] : parts) {
            if (key == name) out += text;
        }
        at = close + 2;
    }
}

}  // namespace

std::string reportData(const std::string& title, const std::vector<ReportRun>& runs) {
    Json j;
    j.open('{');
    j.member("title", title);
    j.member("generator", std::string("corvane-sim ") + simVersionBuild());
    j.key("names");
    j.open('{');
    elementNames(j);
    j.close('}');
    j.key("runs");
    j.open('[');
    for (const ReportRun& r : runs) run(j, r);
    j.close(']');
    j.close('}');
    return std::move(j.text);
}

std::string renderReport(const std::string& title, const std::vector<ReportRun>& runs) {
    const std::string data = reportData(title, runs);
    return fill(reportPage,
                {{"title", escapeXml(title)}, {"style", reportStyle}, {"script", reportScript}, {"data", data}});
}

}  // namespace corvane::sim
