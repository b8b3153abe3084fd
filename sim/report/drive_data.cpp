#include "report/drive_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/cab_elements.h"
#include "event_log.h"
#include "plot.h"
#include "view_fields.h"

namespace corvane::sim {

namespace {

// Appends VALUE at FRAME when it differs from the last value kept (or nothing is kept yet).
void follow(std::vector<FrameChange>& changes, uint32_t frame, int32_t value) {
    if (changes.empty() || changes.back().value != value) changes.push_back({frame, value});
}

// The same for a value of the view, a NaN equal to a NaN.
void follow(std::vector<ViewChange>& changes, uint32_t frame, double value) {
    if (!changes.empty()) {
        const double last = changes.back().value;
        if (last == value || (std::isnan(last) && std::isnan(value))) return;
    }
    changes.push_back({frame, value});
}

constexpr uint8_t supervising = EventSystems::ps | EventSystems::p | EventSystems::sn | EventSystems::eb;

// The system a word names.
uint8_t systemOfWord(std::string_view word) {
    struct Named {
        std::string_view word;
        uint8_t bit;
    };
    constexpr Named names[] = {
        {"Ps", EventSystems::ps}, {"P", EventSystems::p}, {"Sn", EventSystems::sn}, {"EB", EventSystems::eb}};
    for (const Named& n : names) {
        if (word == n.word) return n.bit;
    }
    return 0;
}

// How each supervising system's state in the module's view reads as braking: the value that
// means service braking (-1: none) and the one that means emergency braking.
struct BrakeState {
    uint8_t system;
    const char* field;
    int service, emergency;
};
constexpr BrakeState brakeStates[] = {
    {EventSystems::ps, "ps.brake", -1, 1},
    {EventSystems::p, "p.brake", 1, 2},
    {EventSystems::sn, "sn.state", -1, 1},
    {EventSystems::eb, "eb.state", -1, 1},
};

bool startsWith(std::string_view text, std::string_view lead) { return text.substr(0, lead.size()) == lead; }

// LINES joined by "; ", of them only those that speak of a brake when there are any: a frame
// that brakes often warns and lights its pattern too.
std::string brakeLines(const std::vector<std::string_view>& lines) {
    const bool anyBrake = std::any_of(
        lines.begin(), lines.end(), [](std::string_view text) { return text.find("brake") != std::string_view::npos; });
    std::string joined;
    for (std::string_view text : lines) {
        if (anyBrake && text.find("brake") == std::string_view::npos) continue;
        joined.append(joined.empty() ? "" : "; ").append(text);
    }
    return joined;
}

// The fields of the module's view that say each system's braking, in the order of brakeStates.
const ViewField* brakeField(size_t s) {
    static const std::vector<const ViewField*> fields = [] {
        std::vector<const ViewField*> found;
        for (const BrakeState& b : brakeStates) found.push_back(findViewField(b.field));
        return found;
    }();
    return fields[s];
}

}  // namespace

uint8_t eventSystems(const std::string& text) {
    std::string_view rest(text);
    // "at the end: ...", the reasons ("why: Ps emergency brake: ...") and what a beacon set up
    // ("-> Ps stop coil 80: ...") speak of what follows.
    for (std::string_view lead :
         {std::string_view("at the end: "), std::string_view("why: "), std::string_view("-> ")}) {
        if (rest.substr(0, lead.size()) == lead) rest.remove_prefix(lead.size());
    }
    if (rest.substr(0, 7) == "driver:") return EventSystems::driver;
    // "beacon type 70 (Ps, Sn) signal ...": the systems that read it.
    if (rest.substr(0, 12) == "beacon type ") {
        const size_t open = rest.find('('), close = rest.find(')');
        uint8_t bits = 0;
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            std::string_view list = rest.substr(open + 1, close - open - 1);
            while (!list.empty()) {
                const size_t comma = list.find(", ");
                bits |= systemOfWord(list.substr(0, comma));
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
            }
        }
        return bits != 0 ? bits : EventSystems::other;
    }
    const uint8_t bit = systemOfWord(rest.substr(0, rest.find_first_of(" :")));
    return bit != 0 ? bit : EventSystems::other;
}

void DriveData::setup(double gauge, int32_t number, const SystemsOn& on) {
    barFullGauge = gauge;
    barFullNumber = number;
    systems = on;
    panel.assign(PanelElement::used, {});
    sound.assign(SoundElement::used, {});
}

void DriveData::frame(int32_t time, float speed, double position, const HandleCommand& command, int32_t driverNotch,
                      const int32_t* panelNow, const int32_t* soundNow, const ModuleView* view) {
    const auto k = static_cast<uint32_t>(timeMs.size());
    speedKmh.push_back(speed);
    const double before = k == 0 ? 0.0 : positionM.back();
    const int32_t then = k == 0 ? 0 : timeMs.back();
    const double added = before + static_cast<double>(speed) / 3600.0 * static_cast<double>(int64_t{time} - then);
    positionFromSpeed = positionFromSpeed && std::memcmp(&added, &position, sizeof added) == 0;
    positionM.push_back(position);
    timeMs.push_back(time);
    follow(brake, k, command.brake);
    follow(power, k, command.power);
    follow(reverser, k, command.reverser);
    follow(driverBrake, k, driverNotch);
    for (size_t i = 0; i < panel.size(); ++i) follow(panel[i], k, panelNow[i]);
    for (size_t i = 0; i < sound.size(); ++i) follow(sound[i], k, soundNow[i]);
    if (view != nullptr) {
        const std::vector<ViewField>& fields = viewFields();
        decisions.resize(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) follow(decisions[i], k, fields[i].value(*view));
        follow(permitted, k, Plot::permittedSpeed(*view));
    } else {
        // A view that no longer stands for the module (its copy gave other outputs): from here
        // on the decisions are unknown.
        for (std::vector<ViewChange>& series : decisions) follow(series, k, NAN);
        if (!decisions.empty()) follow(permitted, k, NAN);
    }

    // Braking the protection imposed: a brake command above the driver's notch.
    const bool imposed = command.brake > driverNotch;
    const bool emergency = imposed && command.brake > brakeNotches;
    if (imposed && (!imposed_ || emergency != emergency_)) {
        interventions.push_back({k, k + 1, emergency, {}});
        onsetUnsettled_ = true;
    }
    if (imposed) interventions.back().to = k + 1;
    imposed_ = imposed;
    emergency_ = emergency;
}

void DriveData::event(const EventPlace& at, const std::string& text) {
    events.push_back({currentFrame(), at.timeMs, at.positionM, at.speedKmh, eventSystems(text), text});
}

void DriveData::beacon(double position, const BeaconRecord& record) {
    const std::vector<BeaconMeaning> meanings = beaconMeanings(record, systems);
    char at[48];
    std::snprintf(at, sizeof at, " at %.1f m", position);
    beacons.push_back({currentFrame(), position, beaconName(meanings, record), describeBeacon(record) + at,
                       meanings.empty() ? -1 : static_cast<int>(meanings.front().system)});
}

void DriveData::settled(const ModuleView& view) {
    ++calls_;
    // The call's account: a beacon's "-> " line says what it set up; else the reasons the
    // system gave, those that speak of a brake when there are any.
    auto linesOf = [this](uint8_t system) {
        std::vector<std::string_view> account, reasons;
        for (size_t k = callStart_; k < events.size(); ++k) {
            const std::string_view text = events[k].text;
            if (startsWith(text, "-> ")) account.push_back(text.substr(3));
            if (startsWith(text, "why: ") && (events[k].systems & system) != 0) reasons.push_back(text.substr(5));
        }
        return brakeLines(account.empty() ? reasons : account);
    };
    // A frame forms its command before it drops a demand: the braking before it counts too.
    int levels[std::size(brakeStates)];
    for (size_t s = 0; s < std::size(brakeStates); ++s) {
        const BrakeState& b = brakeStates[s];
        const auto value = static_cast<int>(brakeField(s)->value(view));
        const int level = value == b.emergency ? 2 : value == b.service ? 1 : 0;
        levels[s] = std::max(level, braking_[s].level);
        if (level > braking_[s].level) braking_[s] = {level, calls_, linesOf(b.system)};
        braking_[s].level = level;
    }
    callStart_ = events.size();
    if (!onsetUnsettled_) return;
    onsetUnsettled_ = false;
    // The braking that began in this frame: the systems braking at its level (at any, should
    // none be), in the order they began.
    Intervention& in = interventions.back();
    std::vector<const SystemBraking*> imposers;
    for (const int wanted : {in.emergency ? 2 : 1, 0}) {
        if (!imposers.empty()) break;
        for (size_t s = 0; s < std::size(brakeStates); ++s) {
            if (!braking_[s].cause.empty() && (wanted == 0 ? levels[s] > 0 : levels[s] == wanted)) {
                imposers.push_back(&braking_[s]);
            }
        }
    }
    std::sort(imposers.begin(), imposers.end(),
              [](const SystemBraking* a, const SystemBraking* b) { return a->since < b->since; });
    for (const SystemBraking* b : imposers) in.cause.append(in.cause.empty() ? "" : "; ").append(b->cause);
}

std::string DriveData::causeFromLines(const Intervention& in) const {
    // The lines of the supervising systems at the last frame up to the braking's first that
    // has any say why: a lamp lights in the frame that decides, the command reaches the host
    // with the next; an alarm left unconfirmed says why seconds before.
    size_t last = std::upper_bound(events.begin(), events.end(), in.from,
                                   [](uint32_t frame, const Event& e) { return frame < e.frame; }) -
                  events.begin();
    while (last > 0 && (events[last - 1].systems & supervising) == 0) --last;
    // Of those lines, the module's reasons with their numbers when it gave any, else all; of
    // these, the ones that speak of a brake when there are any: a first frame lights every
    // supervising lamp and warns too.
    constexpr std::string_view why = "why: ";
    std::vector<std::string_view> said, reasons;
    for (size_t k = last; k > 0 && events[k - 1].frame == events[last - 1].frame; --k) {
        if ((events[k - 1].systems & supervising) == 0) continue;
        const std::string_view text = events[k - 1].text;
        said.insert(said.begin(), text);
        if (startsWith(text, why)) reasons.insert(reasons.begin(), text.substr(why.size()));
    }
    return brakeLines(reasons.empty() ? said : reasons);
}

void DriveData::findAlikeFrames() {
    // The frames where anything but the clock and the place changed.
    const size_t n = timeMs.size();
    std::vector<bool> changed(n + 1, false);
    changed[0] = changed[n] = true;
    auto mark = [&](uint32_t frame) {
        if (frame < n) changed[frame] = true;
    };
    for (const auto* list : {&brake, &power, &reverser, &driverBrake}) {
        for (const FrameChange& c : *list) mark(c.frame);
    }
    for (const auto* elements : {&panel, &sound}) {
        for (const std::vector<FrameChange>& list : *elements) {
            for (const FrameChange& c : list) mark(c.frame);
        }
    }
    const ViewField* odometer = findViewField("odometer");
    for (size_t i = 0; i < decisions.size(); ++i) {
        if (&viewFields()[i] == odometer) continue;
        for (const ViewChange& c : decisions[i]) mark(c.frame);
    }
    for (const ViewChange& c : permitted) mark(c.frame);
    for (const Event& e : events) mark(e.frame);
    for (const Beacon& b : beacons) mark(b.frame);
    for (const Key& k : keys) mark(k.frame);
    for (size_t k = 1; k < n; ++k) {
        if (std::memcmp(&speedKmh[k], &speedKmh[k - 1], sizeof(float)) != 0) changed[k] = true;
    }
    // The longest stretch after a change with none: alike when it holds most of the frames and
    // ten minutes of the clock at least (a short script's standing still is no fault).
    size_t from = 0, longest = 0, longestFrom = 0;
    for (size_t k = 1; k <= n; ++k) {
        if (!changed[k]) continue;
        if (k - from - 1 > longest) {
            longest = k - from - 1;
            longestFrom = from + 1;
        }
        from = k;
    }
    if (longest * 2 <= n) return;
    const size_t last = longestFrom + longest - 1;
    const int64_t spanMs = int64_t{timeMs[last]} - timeMs[longestFrom];
    if (spanMs < 600000) return;
    char text[320];
    std::snprintf(
        text, sizeof text,
        "frames %zu to %zu (%zu of the run's %zu, %.1f minutes from %.3f s) are all alike: %.1f km/h and nothing "
        "else changes but the clock and the place (a script that never stops the train?); the report holds "
        "every one of them",
        longestFrom + 1, last + 1, longest, n, static_cast<double>(spanMs) / 60000.0, timeMs[longestFrom] / 1000.0,
        static_cast<double>(speedKmh[longestFrom]));
    alike = text;
}

void DriveData::finish() {
    findAlikeFrames();
    for (Intervention& in : interventions) {
        if (in.cause.empty()) in.cause = causeFromLines(in);
        char where[96];
        const float v = speedKmh[in.from];
        std::snprintf(where, sizeof where, " (at %.1f km/h, %.1f m)", static_cast<double>(v < 0 ? -v : v),
                      positionM[in.from]);
        in.cause = (in.cause.empty() ? std::string("no system said why") : in.cause) + where;
    }
}

}  // namespace corvane::sim
