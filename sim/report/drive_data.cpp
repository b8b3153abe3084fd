#include "report/drive_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/cab_elements.h"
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
    timeMs.push_back(time);
    speedKmh.push_back(speed);
    positionM.push_back(position);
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
    if (imposed && (!imposed_ || emergency != emergency_)) interventions.push_back({k, k + 1, emergency, {}});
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

void DriveData::finish() {
    // The lines of the supervising systems at the last frame up to the braking's first that
    // has any say why: a lamp lights in the frame that decides, the command reaches the host
    // with the next; an alarm left unconfirmed says why seconds before.
    size_t e = 0;
    for (Intervention& in : interventions) {
        while (e < events.size() && events[e].frame <= in.from) ++e;
        size_t last = e;
        while (last > 0 && (events[last - 1].systems & supervising) == 0) --last;
        // Of those lines, the module's reasons with their numbers when it gave any, else all;
        // of these, the ones that speak of a brake when there are any: a first frame lights
        // every supervising lamp and warns too.
        constexpr std::string_view why = "why: ";
        std::vector<std::string_view> said, reasons;
        for (size_t k = last; k > 0 && events[k - 1].frame == events[last - 1].frame; --k) {
            if ((events[k - 1].systems & supervising) == 0) continue;
            const std::string_view text = events[k - 1].text;
            said.insert(said.begin(), text);
            if (text.substr(0, why.size()) == why) reasons.insert(reasons.begin(), text.substr(why.size()));
        }
        const std::vector<std::string_view>& lines = reasons.empty() ? said : reasons;
        const bool anyBrake = std::any_of(lines.begin(), lines.end(), [](std::string_view text) {
            return text.find("brake") != std::string_view::npos;
        });
        std::string cause;
        for (std::string_view text : lines) {
            if (anyBrake && text.find("brake") == std::string_view::npos) continue;
            if (!cause.empty()) cause += "; ";
            cause += text;
        }
        char where[96];
        const float v = speedKmh[in.from];
        std::snprintf(where, sizeof where, " (at %.1f km/h, %.1f m)", static_cast<double>(v < 0 ? -v : v),
                      positionM[in.from]);
        in.cause = (cause.empty() ? std::string("no system said why") : cause) + where;
    }
}

}  // namespace corvane::sim
