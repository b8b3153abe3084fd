#include "runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace corvane::sim {

namespace {

constexpr int64_t driveLimitMs = int64_t{24} * 3600 * 1000;

std::string describeCondition(const Command& c) {
    char text[64];
    switch (c.until) {
        case Until::TimeAtLeast: std::snprintf(text, sizeof text, "t>=%.0f", c.r[0]); break;
        case Until::PositionAtLeast: std::snprintf(text, sizeof text, "x>=%g", c.r[0]); break;
        case Until::SpeedAtLeast: std::snprintf(text, sizeof text, "v>=%g", c.r[0]); break;
        case Until::SpeedAtMost: std::snprintf(text, sizeof text, "v<=%g", c.r[0]); break;
        case Until::Stop: std::snprintf(text, sizeof text, "stop"); break;
    }
    return text;
}

const char* reverserName(int32_t position) { return position > 0 ? "forward" : position < 0 ? "backward" : "neutral"; }

bool holds(Compare compare, double actual, double expected) {
    switch (compare) {
        case Compare::Equal: return actual == expected;
        case Compare::NotEqual: return actual != expected;
        case Compare::Less: return actual < expected;
        case Compare::LessEqual: return actual <= expected;
        case Compare::Greater: return actual > expected;
        case Compare::GreaterEqual: return actual >= expected;
    }
    return false;
}

}  // namespace

Runner::Runner(const Script& script, const RunSettings& settings, Output& out, Diagnostics& diagnostics)
    : script_(script), settings_(settings), out_(out), diagnostics_(diagnostics) {
    if (settings_.report == Report::Events) events_ = std::make_unique<EventLog>(out, settings_.moduleFile);
    if (settings_.report == Report::Trace) trace_ = std::make_unique<TraceWriter>(out);
}

void Runner::run() {
    if (trace_) trace_->header();
    try {
        for (const Command& c : script_.commands) execute(c);
    } catch (...) {
        if (events_) events_->begin(std::nullopt);
        throw;
    }
    if (events_) events_->finish(here(), panel_);
}

void Runner::warn(int line, const std::string& message) {
    if (diagnostics_.strict) throw RunError(line, message + " (--strict)", true);
    diagnostics_.warning(line, message);
}

void Runner::warnIfTimeGoesBack(const Command& c) {
    if (droveSinceFrameLine_ && c.i[0] < lastTimeMs_) {
        warn(c.line, "frame time " + std::to_string(c.i[0]) + " ms is before the last frame's (" +
                         std::to_string(lastTimeMs_) + " ms, where the drive ended)");
    }
    droveSinceFrameLine_ = false;
}

void Runner::note(const std::string& text) {
    if (events_) events_->line(here(), text);
}

void Runner::execute(const Command& c) {
    const ModuleApi& api = module_.api();
    switch (c.op) {
        case Op::Load:
            module_.load(settings_.modulePath, settings_.moduleSource);
            // The event log's first line: the module and its version.
            if (events_) events_->begin(module_.api().GetPluginVersion());
            note("module loaded; Load");
            module_.api().Load();
            break;
        case Op::Vehicle:
            brakeNotches_ = c.i[0];
            note("vehicle: " + std::to_string(c.i[0]) + " service notches, check notch " + std::to_string(c.i[1]));
            api.SetVehicleSpec(VehicleSpecRecord{c.i[0], 0, c.i[1], 0, 0});
            break;
        case Op::Initialize:
            note("Initialize(" + std::to_string(c.i[0]) + ")");
            api.Initialize(c.i[0]);
            break;
        case Op::Frame:
            warnIfTimeGoesBack(c);
            frame(c.i[0], static_cast<float>(c.r[0]));
            break;
        case Op::Frames: {
            warnIfTimeGoesBack(c);
            const int64_t from = c.i[0], to = c.i[1], step = c.i[2];
            const bool ramp = c.argCount == 5;
            for (int64_t t = from; t <= to; t += step) {
                double v = c.r[0];
                if (ramp && to > from)
                    v = c.r[0] + (c.r[1] - c.r[0]) * static_cast<double>(t - from) / static_cast<double>(to - from);
                frame(static_cast<int32_t>(t), static_cast<float>(v));
            }
            break;
        }
        case Op::Brake:
            driverBrake_ = c.i[0];
            note("driver: brake notch " + std::to_string(c.i[0]));
            api.SetBrake(c.i[0]);
            break;
        case Op::Power:
            driverPower_ = c.i[0];
            note("driver: power notch " + std::to_string(c.i[0]));
            api.SetPower(c.i[0]);
            break;
        case Op::Reverser:
            note(std::string("driver: reverser ") + reverserName(c.i[0]) + " (" + std::to_string(c.i[0]) + ")");
            api.SetReverser(c.i[0]);
            break;
        case Op::KeyDown:
            note("driver: key " + std::to_string(c.i[0]) + " pressed");
            if (settings_.plot) plot_.key(positionM_, speedKmh_, c.i[0]);
            api.KeyDown(c.i[0]);
            break;
        case Op::KeyUp:
            note("driver: key " + std::to_string(c.i[0]) + " released");
            api.KeyUp(c.i[0]);
            break;
        case Op::Horn:
            note("driver: horn");
            api.HornBlow(c.i[0]);
            break;
        case Op::DoorOpen:
            note("doors open");
            api.DoorOpen();
            break;
        case Op::DoorClose:
            note("doors closed");
            api.DoorClose();
            break;
        case Op::Signal:
            note("signal aspect " + std::to_string(c.i[0]));
            api.SetSignal(c.i[0]);
            break;
        case Op::Beacon:
            sendBeacon(BeaconRecord{c.i[0], c.i[1], static_cast<float>(c.r[0]), c.i[2]}, "sent", positionM_);
            break;
        case Op::Version: {
            int32_t version = api.GetPluginVersion();
            if (trace_) trace_->comment("version " + std::to_string(version));
            note("GetPluginVersion: " + std::to_string(version));
            break;
        }
        case Op::Dispose:
            note("Dispose");
            api.Dispose();
            for (const std::string& text : describeIniFile(settings_.iniPath)) {
                if (trace_) trace_->comment(text);
                note(text);
            }
            break;
        case Op::Panel:
            note("host sets panel " + std::to_string(c.i[0]) + " to " + std::to_string(c.i[1]));
            setHostElement(panel_, c.i[0], c.i[1]);
            break;
        case Op::Sound:
            note("host sets sound " + std::to_string(c.i[0]) + " to " + std::to_string(c.i[1]));
            setHostElement(sound_, c.i[0], c.i[1]);
            break;
        case Op::Train: train_ = TrainModel{c.r[0], c.r[1], c.r[2], c.i[0]}; break;
        case Op::Place: place(c); break;
        case Op::Drive:
            droveSinceFrameLine_ = true;
            drive(c);
            break;
        case Op::Expect: check(c); break;
    }
}

void Runner::place(const Command& c) {
    Placed p{c.r[0], BeaconRecord{c.i[0], c.i[1], static_cast<float>(c.r[1]), c.i[2]}};
    // A place behind the starting point is warned of from the script alone.
    if (p.x >= 0 && p.x <= positionM_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the beacon at %g m is not ahead of the train (at %.1f m): it is sent only if the train backs "
                      "over it",
                      p.x, positionM_);
        warn(c.line, text);
    }
    auto at = std::upper_bound(placed_.begin(), placed_.end(), p.x, [](double x, const Placed& q) { return x < q.x; });
    placed_.insert(at, p);
}

void Runner::setHostElement(int32_t* array, int32_t index, int32_t value) {
    if (!rowArraysKept_) {
        std::memcpy(rowPanel_, panel_, sizeof panel_);
        std::memcpy(rowSound_, sound_, sizeof sound_);
        rowArraysKept_ = true;
    }
    array[index] = value;
}

void Runner::check(const Command& c) {
    const Expectation& e = c.expect;
    const int32_t* panel = rowArraysKept_ ? rowPanel_ : panel_;
    const int32_t* sound = rowArraysKept_ ? rowSound_ : sound_;
    double actual = 0.0;
    double expected = e.value;
    char text[48];
    switch (e.column) {
        case Column::Time: actual = lastTimeMs_; break;
        case Column::Speed:
            // The speed as the module got it, against the value in the same precision.
            actual = rowSpeed_;
            expected = static_cast<float>(e.value);
            break;
        case Column::Brake: actual = command_.brake; break;
        case Column::Power: actual = command_.power; break;
        case Column::Reverser: actual = command_.reverser; break;
        case Column::Aux: actual = command_.auxCommand; break;
        case Column::Panel: actual = panel[e.index]; break;
        case Column::Sound: actual = sound[e.index]; break;
        case Column::Position: actual = positionM_; break;
    }
    ++diagnostics_.checkedExpectations;
    if (holds(e.compare, actual, expected)) return;
    if (e.column == Column::Position) {
        std::snprintf(text, sizeof text, "%.3f", actual);
    } else {
        std::snprintf(text, sizeof text, "%.9g", actual);
    }
    diagnostics_.expectationFailed(
        c.line, "expected " + describeExpectation(e) + ", got " + text + " at t=" + std::to_string(lastTimeMs_));
}

void Runner::frame(int32_t timeMs, float speedKmh) {
    if (events_) {
        std::memcpy(panelBefore_, panel_, sizeof panel_);
        std::memcpy(soundBefore_, sound_, sizeof sound_);
    }
    const HandleCommand before = command_;
    VehicleStateRecord state{};
    state.speed = speedKmh;
    state.time = timeMs;
    command_ = module_.api().Elapse(state, panel_, sound_);
    const bool stands = speedKmh == 0.0f && rowSpeed_ != 0.0f;
    rowSpeed_ = speedKmh;
    rowArraysKept_ = false;

    const double from = positionM_;
    positionM_ += static_cast<double>(speedKmh) / 3600.0 * static_cast<double>(int64_t{timeMs} - lastTimeMs_);
    lastTimeMs_ = timeMs;
    speedKmh_ = speedKmh;

    if (trace_) trace_->row(timeMs, speedKmh, command_, panel_, sound_);
    if (events_) {
        events_->frameChanges(here(), before, command_, panelBefore_, panel_, soundBefore_, sound_, driverBrake_,
                              driverPower_, brakeNotches_);
    }
    // Braking the protection imposed: a brake command above the driver's notch.
    Braking braking = Braking::None;
    if (command_.brake > driverBrake_) {
        braking = command_.brake > brakeNotches_ ? Braking::Emergency : Braking::Service;
    }
    summarize(speedKmh, braking, stands);
    if (settings_.plot) plot_.sample(positionM_, speedKmh, panel_[19], braking);
    if (stands) {
        char text[64];
        std::snprintf(text, sizeof text, "train stands at %.1f m", positionM_);
        note(text);
        if (settings_.plot) plot_.stand(positionM_);
    }
    passBeacons(from, positionM_);
    if (!out_.ok()) throw OutputClosed{};
}

void Runner::summarize(float speedKmh, Braking braking, bool stands) {
    RunSummary& s = summary_;
    s.emergency = s.emergency || braking == Braking::Emergency;
    s.service = s.service || braking == Braking::Service;
    if (stands && (s.emergency || s.service) && !s.standAfterBraking) {
        s.standAfterBraking = true;
        s.standAfterBrakingM = positionM_;
    }
    // A limit bar at 0 shows no limit (no system supervising).
    const int32_t bar = panel_[19];
    if (bar > 0) {
        const double over = std::fabs(speedKmh) - bar * settings_.barFullGauge / settings_.barFullNumber;
        s.maxOverLimitKmh = std::max(s.maxOverLimitKmh, over);
    }
    s.endPositionM = positionM_;
    s.endSpeedKmh = speedKmh;
}

// The beacons between two positions, in the order the train reaches them. A beacon counts as
// passed once the train has reached its position.
void Runner::passBeacons(double from, double to) {
    if (placed_.empty() || from == to) return;
    auto byX = [](const Placed& q, double x) { return q.x < x; };
    if (to > from) {
        // from < X <= to
        auto first =
            std::upper_bound(placed_.begin(), placed_.end(), from, [](double x, const Placed& q) { return x < q.x; });
        for (auto it = first; it != placed_.end() && it->x <= to; ++it) sendBeacon(it->beacon, "passed", it->x);
    } else {
        // to < X <= from, nearest first
        auto first = std::lower_bound(placed_.begin(), placed_.end(), to, byX);
        auto last =
            std::upper_bound(placed_.begin(), placed_.end(), from, [](double x, const Placed& q) { return x < q.x; });
        for (auto it = last; it != first;) {
            --it;
            if (it->x > to) sendBeacon(it->beacon, "passed", it->x);
        }
    }
}

void Runner::sendBeacon(const BeaconRecord& beacon, const char* how, double x) {
    char at[48];
    std::snprintf(at, sizeof at, " at %.1f m", x);
    note(describeBeacon(beacon) + " " + how + at);
    if (settings_.plot) plot_.beacon(x, beacon);
    module_.api().SetBeaconData(beacon);
}

void Runner::drive(const Command& c) {
    const int32_t step = c.i[0];
    const int64_t start = lastTimeMs_;
    for (int64_t t = start + step;; t += step) {
        if (t > INT32_MAX) {
            throw RunError(c.line, "'drive " + describeCondition(c) + "': the host clock would pass 2147483647 ms");
        }
        double v = nextSpeed(train_, brakeNotches_, command_, speedKmh_, step);
        frame(static_cast<int32_t>(t), static_cast<float>(v));
        speedKmh_ = v;  // the model keeps its own precision; the module sees it in single precision
        bool met = false;
        switch (c.until) {
            case Until::TimeAtLeast: met = static_cast<double>(t) >= c.r[0]; break;
            case Until::PositionAtLeast: met = positionM_ >= c.r[0]; break;
            case Until::SpeedAtLeast: met = std::fabs(v) >= c.r[0]; break;
            case Until::SpeedAtMost: met = std::fabs(v) <= c.r[0]; break;
            case Until::Stop: met = v == 0.0; break;
        }
        if (met) return;
        if (t - start >= driveLimitMs) {
            char where[128];
            std::snprintf(where, sizeof where, " (the train is at %.1f m, %.1f km/h, power %d, reverser %d)",
                          positionM_, v, command_.power, command_.reverser);
            throw RunError(c.line,
                           "'drive' did not reach " + describeCondition(c) + " within 24 simulated hours" + where);
        }
    }
}

}  // namespace corvane::sim
