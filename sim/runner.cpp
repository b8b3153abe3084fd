#include "runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "build_identity.h"
#include "core/cab_elements.h"
#include "host_os.h"
#include "ini_explain.h"

namespace corvane::sim {

namespace {

constexpr int64_t driveLimitMs = int64_t{24} * 3600 * 1000;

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

Runner::Runner(ScriptSource& source, const RunSettings& settings, Output& out, Diagnostics& diagnostics)
    : source_(source),
      settings_(settings),
      out_(out),
      diagnostics_(diagnostics),
      module_(*settings.loader, settings.kept) {
    if (settings_.report == Report::Events) events_ = std::make_unique<EventLog>(out, settings_.moduleFile);
    if (settings_.report == Report::Trace) trace_ = std::make_unique<TraceWriter>(out);
    if (settings_.drive) {
        drive_ = std::make_unique<DriveData>();
        drive_->setup(settings_.barFullGauge, settings_.barFullNumber, settings_.systems);
        if (!events_) events_ = std::make_unique<EventLog>(unwritten_, settings_.moduleFile);
        events_->copyTo(drive_.get());
    }
    plot_.setBarScale(settings_.barFullGauge, settings_.barFullNumber);
    plot_.setSystems(settings_.systems);
}

void Runner::run() {
    if (trace_) trace_->header();
    try {
        ScriptReader reader(source_);
        Command c;
        while (reader.next(c)) execute(c);
    } catch (...) {
        if (events_) events_->begin(std::nullopt);
        throw;
    }
    if (events_) events_->finish(here(), panel_);
}

DriveData Runner::takeDrive() {
    if (!drive_) return {};
    drive_->finish();
    return std::move(*drive_);
}

namespace {

// Whether two readings of the view hold the same values (a NaN the same as a NaN).
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
    }
    return true;
}

}  // namespace

void Runner::warn(int line, const std::string& message) {
    if (diagnostics_.strict) throw RunError(line, message + " (--strict)", true);
    diagnostics_.warning(line, message);
}

void Runner::warnIfTimeGoesBack(int32_t timeMs) {
    if (droveSinceFrameLine_ && timeMs < lastTimeMs_) {
        warn(line_, "frame time " + std::to_string(timeMs) + " ms is before the last frame's (" +
                        std::to_string(lastTimeMs_) + " ms, where the drive ended)");
    }
    droveSinceFrameLine_ = false;
}

void Runner::note(const std::string& text) {
    if (events_) events_->line(here(), text);
}

// What a module without a view, or whose view no longer stands for it, leaves unexplained.
std::string Runner::noView() const {
    const char* lost = module_.viewLost();
    return *lost != '\0' ? std::string(lost) : module_.noViewReason();
}

void Runner::checkLockStep() {
    if (viewLostNoted_ || *module_.viewLost() == '\0') return;
    // The copy explained the module until this call; from here on nothing is explained.
    viewLostNoted_ = true;
    explainer_.reset();
    note(noView() + ": causes are left out of the rest of this log");
    warn(line_, noView() + ": causes are left out from here on");
}

void Runner::explain(const CallContext& call) {
    checkLockStep();
    if (!explainer_) return;
    module_.view();  // settles what the explainer reads
    for (const std::string& text : explainer_->after(call)) note("why: " + text);
    if (drive_) drive_->settled(*module_.view());
}

void Runner::execute(const Command& c) {
    line_ = c.line;
    std::visit([this](const auto& args) { apply(args); }, c.args);
}

// --- Module calls ---

void Runner::apply(const cmd::Load&) {
    module_.load(settings_.modulePath, settings_.moduleSource);
    // A view lost before any call (a module of another build than the lock-step copy's) is
    // said once below, without a warning.
    const bool lostAtLoad = *module_.viewLost() != '\0';
    viewLostNoted_ = lostAtLoad;
    // The event log's first line: the module, the version and build it names, and its version
    // number.
    if (events_) events_->begin(call().GetPluginVersion(), moduleIdentity(os::pathOf(settings_.modulePath)));
    note("module loaded; Load");
    checkLockStep();
    if (events_) {
        // What the module makes of the INI files it has just read, as --explain-ini says it.
        const std::string iniName = os::textOf(os::pathOf(settings_.iniPath).filename());
        for (const std::string& text :
             explanationEvents(explainIni({{"ATS.INI", "./ATS.INI"}, {iniName, settings_.iniPath}})))
            note(text);
    }
    call().Load();
    checkLockStep();
    if (module_.view() != nullptr) {
        if (events_) {
            explainer_ = std::make_unique<Explainer>(*module_.view());
            note(
                "words of the why: and -> lines (slot, set A and B, P limit 7a, pair window): the glossary of "
                "docs/cookbook.md");
        }
    } else {
        // Said once: here, unless a difference in the calls above was said already.
        if (events_ && (lostAtLoad || !viewLostNoted_)) note(noView() + ": causes are left out of this log");
        viewLostNoted_ = true;
    }
}

void Runner::apply(const cmd::Vehicle& v) {
    brakeNotches_ = v.brakeNotches;
    if (drive_) drive_->setBrakeNotches(v.brakeNotches);
    note("vehicle: " + std::to_string(v.brakeNotches) + " service notches, check notch " +
         std::to_string(v.checkNotch));
    call().SetVehicleSpec(VehicleSpecRecord{v.brakeNotches, 0, v.checkNotch, 0, 0});
    checkLockStep();
}

void Runner::apply(const cmd::Initialize& i) {
    note("Initialize(" + std::to_string(i.mode) + ")");
    call().Initialize(i.mode);
    explain(CallContext::initializing());
}

void Runner::apply(const cmd::Frame& f) {
    warnIfTimeGoesBack(f.timeMs);
    frame(f.timeMs, static_cast<float>(f.speedKmh));
}

void Runner::apply(const cmd::Frames& f) {
    warnIfTimeGoesBack(f.fromMs);
    const int64_t from = f.fromMs, to = f.toMs, step = f.stepMs;
    for (int64_t t = from; t <= to; t += step) {
        double v = f.fromKmh;
        if (f.ramp && to > from) {
            v = f.fromKmh + (f.toKmh - f.fromKmh) * static_cast<double>(t - from) / static_cast<double>(to - from);
        }
        frame(static_cast<int32_t>(t), static_cast<float>(v));
    }
}

void Runner::apply(const cmd::Brake& b) {
    driverBrake_ = b.notch;
    note("driver: brake notch " + std::to_string(b.notch));
    call().SetBrake(b.notch);
    explainDriver("brake notch " + std::to_string(b.notch));
}

void Runner::apply(const cmd::Power& p) {
    driverPower_ = p.notch;
    note("driver: power notch " + std::to_string(p.notch));
    call().SetPower(p.notch);
    explainDriver("power notch " + std::to_string(p.notch));
}

void Runner::apply(const cmd::Reverser& r) {
    note(std::string("driver: reverser ") + reverserName(r.position) + " (" + std::to_string(r.position) + ")");
    call().SetReverser(r.position);
    explainDriver(std::string("reverser ") + reverserName(r.position));
}

void Runner::apply(const cmd::KeyDown& k) {
    note("driver: " + describeKey(k.key) + " pressed");
    if (settings_.plot) plot_.key(positionM_, speedKmh_, k.key);
    if (drive_) drive_->key(k.key);
    call().KeyDown(k.key);
    explainDriver(describeKey(k.key));
}

void Runner::apply(const cmd::KeyUp& k) {
    note("driver: " + describeKey(k.key) + " released");
    call().KeyUp(k.key);
    explainDriver(describeKey(k.key) + " released");
}

void Runner::apply(const cmd::Horn& h) {
    note("driver: horn");
    call().HornBlow(h.kind);
    explainDriver("the horn");
}

void Runner::apply(const cmd::DoorOpen&) {
    note("doors open");
    call().DoorOpen();
    explainDriver("doors open");
}

void Runner::apply(const cmd::DoorClose&) {
    note("doors closed");
    call().DoorClose();
    explainDriver("doors closed");
}

void Runner::apply(const cmd::Signal& s) {
    note("signal aspect " + std::to_string(s.aspect));
    call().SetSignal(s.aspect);
    checkLockStep();
}

void Runner::apply(const cmd::Beacon& b) { sendBeacon(b.beacon.record(), "sent", positionM_, line_); }

void Runner::apply(const cmd::Version&) {
    int32_t version = call().GetPluginVersion();
    checkLockStep();
    if (trace_) trace_->comment("version " + std::to_string(version));
    note("GetPluginVersion: " + std::to_string(version));
}

void Runner::apply(const cmd::Dispose&) {
    note("Dispose");
    call().Dispose();
    checkLockStep();
    for (const std::string& text : describeIniFile(settings_.iniPath)) {
        if (trace_) trace_->comment(text);
        note(text);
    }
}

// --- The host's arrays ---

void Runner::apply(const cmd::Panel& p) {
    note("host sets panel " + std::to_string(p.index) + " to " + std::to_string(p.value));
    setHostElement(panel_, p.index, p.value);
}

void Runner::apply(const cmd::Sound& s) {
    note("host sets sound " + std::to_string(s.index) + " to " + std::to_string(s.value));
    setHostElement(sound_, s.index, s.value);
}

// --- Simulated driving ---

void Runner::apply(const cmd::Train& t) {
    train_ = TrainModel{t.accelKmhs, t.decelKmhs, t.emergencyKmhs, t.powerNotches};
}

void Runner::apply(const cmd::Place& place) {
    Placed p{place.positionM, place.beacon.record(), line_};
    // A place behind the starting point is warned of from the script alone.
    if (p.x >= 0 && p.x <= positionM_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the beacon at %g m is not ahead of the train (at %.1f m): it is sent only if the train backs "
                      "over it",
                      p.x, positionM_);
        warn(line_, text);
    }
    auto at = std::upper_bound(placed_.begin(), placed_.end(), p.x, [](double x, const Placed& q) { return x < q.x; });
    placed_.insert(at, p);
}

void Runner::apply(const cmd::Drive& d) {
    droveSinceFrameLine_ = true;
    drive(d);
}

void Runner::setHostElement(int32_t* array, int32_t index, int32_t value) {
    if (!rowArraysKept_) {
        std::memcpy(rowPanel_, panel_, sizeof panel_);
        std::memcpy(rowSound_, sound_, sizeof sound_);
        rowArraysKept_ = true;
    }
    array[index] = value;
}

// --- Expectations ---

void Runner::apply(const cmd::Expect& e) {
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
        case Column::Decision: {
            const ViewField& field = viewFields()[static_cast<size_t>(e.index)];
            // Without a view (or once it no longer stands for the module) a run checks what the
            // host sees and says, once, what it leaves unchecked.
            if (module_.view() == nullptr) {
                if (!decisionsUnchecked_) {
                    warn(line_, "'expect " + field.name +
                                    "' and any other expectation about a decision are not checked: " + noView());
                }
                decisionsUnchecked_ = true;
                return;
            }
            actual = field.value(*module_.view());
            break;
        }
    }
    ++diagnostics_.checkedExpectations;
    if (holds(e.compare, actual, expected)) return;
    if (e.column == Column::Position) {
        std::snprintf(text, sizeof text, "%.3f", actual);
    } else {
        std::snprintf(text, sizeof text, "%.9g", actual);
    }
    const std::string message =
        "expected " + describeExpectation(e) + ", got " + text + " at t=" + std::to_string(lastTimeMs_);
    diagnostics_.expectationFailed(line_, message);
    if (drive_) drive_->expectationFailed(diagnostics_.located(line_, message));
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
    command_ = call().Elapse(state, panel_, sound_);
    const bool stands = speedKmh == 0.0f && rowSpeed_ != 0.0f;
    rowSpeed_ = speedKmh;
    rowArraysKept_ = false;

    const double from = positionM_;
    positionM_ += static_cast<double>(speedKmh) / 3600.0 * static_cast<double>(int64_t{timeMs} - lastTimeMs_);
    lastTimeMs_ = timeMs;
    speedKmh_ = speedKmh;
    checkLockStep();  // at the frame's time and place
    if (trace_) trace_->row(timeMs, speedKmh, command_, panel_, sound_);
    if (drive_) drive_->frame(timeMs, speedKmh, positionM_, command_, driverBrake_, panel_, sound_, module_.view());
    // The reasons after the frame is kept, so that the report files them under the frame that
    // decided, beside the lamps it lit.
    explain(CallContext::frame(speedKmh));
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
    if (settings_.plot) {
        const ModuleView* view = module_.view();
        plot_.sample(positionM_, speedKmh, panel_[PanelElement::limitBar], braking,
                     view != nullptr ? Plot::permittedSpeed(*view) : NAN);
        if (view != nullptr) plot_.decisions(positionM_, speedKmh, *view);
        plot_.cab(positionM_, timeMs, panel_, sound_);
    }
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
    const int32_t bar = panel_[PanelElement::limitBar];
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
        for (auto it = first; it != placed_.end() && it->x <= to; ++it)
            sendBeacon(it->beacon, "passed", it->x, it->line);
    } else {
        // to < X <= from, nearest first
        auto first = std::lower_bound(placed_.begin(), placed_.end(), to, byX);
        auto last =
            std::upper_bound(placed_.begin(), placed_.end(), from, [](double x, const Placed& q) { return x < q.x; });
        for (auto it = last; it != first;) {
            --it;
            if (it->x > to) sendBeacon(it->beacon, "passed", it->x, it->line);
        }
    }
}

void Runner::sendBeacon(const BeaconRecord& beacon, const char* how, double x, int line) {
    char at[48];
    std::snprintf(at, sizeof at, " at %.1f m", x);
    note(describeBeacon(beacon) + " " + how + at);
    if (settings_.plot) plot_.beacon(x, beacon);
    if (drive_) drive_->beacon(x, beacon);
    // What it set up, by the module's own account; a beacon that no system acts on is worth a
    // warning, since a layout rarely means one. A system that is off may still store what the
    // beacon carries (a line maximum, a P target), and other systems read it: then the log says
    // what it stored, and there is no warning. Without the event log the module's view, where
    // it has one, still tells whether such a beacon changed anything.
    const std::string idle = whyNoSystemActs(beacon, settings_.systems);
    const ModuleView* view = idle.empty() || explainer_ ? nullptr : module_.view();
    const std::vector<double> before = view != nullptr ? readAll(*view) : std::vector<double>();
    call().SetBeaconData(beacon);
    checkLockStep();
    module_.view();  // settles what the explainer reads
    std::string name = beaconName(beaconMeanings(beacon, settings_.systems), beacon);
    if (!idle.empty())
        name = beaconName(beaconMeanings(beacon, SystemsOn{true, true, true}), beacon) + " (" + idle + ")";
    const std::string effect =
        explainer_ ? explainer_->after(CallContext::beaconAt(&beacon, x, name))[0] : std::string("nothing changes");
    const bool storedSomething = view != nullptr && !sameValues(before, readAll(*module_.view()));
    if (!idle.empty() && effect == "nothing changes" && !storedSomething) {
        note("-> no system acts on it (" + idle + ")");
        warn(line, "the beacon" + std::string(at) + " (type " + std::to_string(beacon.type) +
                       "): no system acts on it (" + idle + ")");
    } else if (explainer_) {
        note("-> " + name + ": " + effect);
    }
    if (explainer_ && drive_) drive_->settled(*module_.view());
}

void Runner::drive(const cmd::Drive& d) {
    const int32_t step = d.stepMs;
    const int64_t start = lastTimeMs_;
    for (int64_t t = start + step;; t += step) {
        if (t > INT32_MAX) {
            throw RunError(line_, "'drive " + describeCondition(d) + "': the host clock would pass 2147483647 ms");
        }
        double v = nextSpeed(train_, brakeNotches_, command_, speedKmh_, step);
        frame(static_cast<int32_t>(t), static_cast<float>(v));
        speedKmh_ = v;  // the model keeps its own precision; the module sees it in single precision
        bool met = false;
        switch (d.until) {
            case Until::TimeAtLeast: met = static_cast<double>(t) >= d.bound; break;
            case Until::PositionAtLeast: met = positionM_ >= d.bound; break;
            case Until::SpeedAtLeast: met = std::fabs(v) >= d.bound; break;
            case Until::SpeedAtMost: met = std::fabs(v) <= d.bound; break;
            case Until::Stop: met = v == 0.0; break;
        }
        if (met) return;
        if (t - start >= driveLimitMs) {
            char where[128];
            std::snprintf(where, sizeof where, " (the train is at %.1f m, %.1f km/h, power %d, reverser %d)",
                          positionM_, v, command_.power, command_.reverser);
            throw RunError(line_,
                           "'drive' did not reach " + describeCondition(d) + " within 24 simulated hours" + where);
        }
    }
}

}  // namespace corvane::sim
