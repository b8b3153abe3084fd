/*
 * Turns what the module does each frame into readable trace lines, using name tables built from
 * the cab element and driver key lists. EventLog holds lines in held_ until the first begin writes
 * the header, then writes each line after columns for time, position and speed, and also hands
 * every event to copy_ when one is set. frameChanges compares one frame's handle command and panel
 * and sound arrays, before and after, and tells each change. Quick toggling is folded into a
 * blinking or repeating state kept per element in Repeat records. That state ends once more than a
 * second passes without a change, and finish tells any state still open at the end.
 */
#include "event_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "beacon_kinds.h"
#include "core/beacon_types.h"
#include "core/cab_elements.h"
#include "core/driver_keys.h"
#include "core/sound_command.h"

namespace corvane::sim {

namespace {

// One entry of a lookup table: an element or key index and the words shown for it.
struct Name {
    int index;
    const char* name;
};

// Each list entry (name, index, words) becomes an {index, words} pair; the name is dropped.
#define CORVANE_ELEMENT_NAME(name, index, words) {index, words},

// What the module shows on the panel elements it writes.
constexpr Name panelNames[] = {CORVANE_PANEL_ELEMENTS(CORVANE_ELEMENT_NAME)};

// The sounds the module commands, and the status word it reads.
constexpr Name soundNames[] = {CORVANE_SOUND_ELEMENTS(CORVANE_ELEMENT_NAME)};

#undef CORVANE_ELEMENT_NAME

#define CORVANE_KEY_NAME(name, key, words) {key, words},
constexpr Name keyNames[] = {CORVANE_DRIVER_KEYS(CORVANE_KEY_NAME)};
#undef CORVANE_KEY_NAME

// Linear search in which the first match wins; nullptr for an absent index lets callers fall back
// to a numbered name.
const char* nameOf(const Name* table, size_t count, int index) {
    for (size_t k = 0; k < count; ++k) {
        if (table[k].index == index) return table[k].name;
    }
    return nullptr;
}

// The systems that act on a beacon type: "Ps, Sn".
std::string beaconSystems(int32_t type) {
    // With no reader the text is "no system"; otherwise the system names are joined with ", ".
    const BeaconReaders& readers = beaconReaders(type);
    if (readers.count == 0) return "no system";
    std::string names = systemName(readers.system[0]);
    for (int i = 1; i < readers.count; ++i) names += std::string(", ") + systemName(readers.system[i]);
    return names;
}

// 0 gives "off", 1 gives "on", and any other value, say 5, gives "shows 5".
std::string panelState(int32_t value) {
    return value == 0 ? "off" : value == 1 ? "on" : "shows " + std::to_string(value);
}

// For example, 1500 ms gives "1.500 s".
std::string formatSeconds(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string formatReal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string describeBeacon(const BeaconRecord& b) {
    std::string text =
        "beacon type " + std::to_string(b.type) + " (" + beaconSystems(b.type) + ") signal " + std::to_string(b.signal);
    // A distance of exactly zero is left out.
    if (b.distance != 0.0f) text += " distance " + formatReal(b.distance);
    // Ps frequency coils carry their frequency code in the optional value.
    text += (b.type == 70 || b.type == 14 ? " code " : " optional ") + std::to_string(b.optional);
    return text;
}

std::string panelName(int index) {
    const char* name = nameOf(panelNames, std::size(panelNames), index);
    return name != nullptr ? name : "panel " + std::to_string(index);
}

std::string soundName(int index) {
    const char* name = nameOf(soundNames, std::size(soundNames), index);
    return name != nullptr ? name : "sound " + std::to_string(index);
}

// An unnamed index gives only "panel 7 = 3"; a named one gives its name, state and raw element,
// such as "NAME on (panel 7 = 1)".
std::string describePanel(int index, int32_t value) {
    std::string element = "panel " + std::to_string(index) + " = " + std::to_string(value);
    if (nameOf(panelNames, std::size(panelNames), index) == nullptr) return element;
    return panelName(index) + " " + panelState(value) + " (" + element + ")";
}

std::string describeSound(int index, int32_t value) {
    std::string element = "sound " + std::to_string(index) + " = " + std::to_string(value);
    std::string what = soundName(index);
    switch (value) {
        case SoundCommand::once: return what + " plays once (" + element + ")";
        case SoundCommand::continuous: return what + " plays continuously (" + element + ")";
        case SoundCommand::silent: return what + " stops (" + element + ")";
        case SoundCommand::unchanged: return what + " unchanged (" + element + ")";
        // Values outside the four known commands are shown as numbers.
        default: return what + " gets command " + std::to_string(value) + " (" + element + ")";
    }
}

// With 8 brake notches, 0 is released, 8 is full service, 9 is emergency and 1 to 7 are plain
// notches.
std::string describeBrakeCommand(int32_t notch, int32_t brakeNotches) {
    if (notch == 0) return "released";
    if (notch == brakeNotches + 1) return "emergency notch " + std::to_string(notch);
    if (notch == brakeNotches) return "full service notch " + std::to_string(notch);
    return "notch " + std::to_string(notch);
}

std::string describeKey(int32_t key) {
    const char* name = nameOf(keyNames, std::size(keyNames), key);
    return "key " + std::to_string(key) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

// Only the first call writes: the header, then every line held before it. A version prints in hex
// and decimal, for example 0x00000102 (258).
void EventLog::begin(std::optional<int32_t> version, const std::string& identity) {
    if (begun_) return;
    begun_ = true;
    std::string first = "module " + moduleFile_;
    if (!identity.empty()) first += " (" + identity + ")";
    if (version) {
        char text[64];
        std::snprintf(text, sizeof text, ", GetPluginVersion 0x%08x (%d)", static_cast<unsigned>(*version), *version);
        first += text;
    } else {
        first += ", not loaded by the script";
    }
    out_.text(first + "\n    time s  position m    km/h  event\n");
    out_.text(held_);
    held_.clear();
}

void EventLog::line(const EventPlace& at, const std::string& text) {
    // Room for the widest numbers a host can send: %f writes a double's every integer digit
    // (309 for the largest). Whatever does not fit is cut, never read past the buffer.
    char prefix[1024];
    int n =
        std::snprintf(prefix, sizeof prefix, "%10.3f  %10.1f  %6.1f  ", at.timeMs / 1000.0, at.positionM, at.speedKmh);
    // snprintf returns the length it would have written, so the view is clamped to what the buffer
    // holds; a negative return gives an empty prefix.
    const std::string_view start(prefix, n > 0 ? std::min(static_cast<size_t>(n), sizeof prefix - 1) : 0);
    // The copy receives each event as it comes, even while lines are still being held.
    if (copy_ != nullptr) copy_->event(at, text);
    // Before the header exists, lines are kept so that the header comes first.
    if (!begun_) {
        held_.append(start).append(text).append("\n");
        return;
    }
    out_.text(start);
    out_.text(text);
    out_.text("\n");
}

// A change is soon when it comes within windowMs after the previous one and time has not gone
// back; INT64_MIN means there was none. The time is always recorded. quickChanges counts soon
// changes in a row, so with a 500 ms window, changes at 1000, 1300 and 1600 ms give 0, 1 and 2.
bool EventLog::soonAfter(Repeat& r, int64_t timeMs, int64_t windowMs) {
    bool soon = r.lastMs != INT64_MIN && timeMs >= r.lastMs && timeMs - r.lastMs <= windowMs;
    r.lastMs = timeMs;
    r.quickChanges = soon ? r.quickChanges + 1 : 0;
    return soon;
}

void EventLog::finish(const EventPlace& at, const int32_t* panel) {
    // The call brings the header out if nothing has written it yet; the lines use each element's
    // current panel value.
    begin(std::nullopt);
    for (int k = 0; k < hostArraySize; ++k) {
        if (panelRepeat_[k].active) {
            line(at, "at the end: " + describePanel(k, panel[k]) + ", blinking until " +
                         formatSeconds(panelRepeat_[k].lastMs) + " or later");
        }
        if (soundRepeat_[k].active) {
            line(at, "at the end: " + soundName(k) + " repeating, last started at " +
                         formatSeconds(soundRepeat_[k].lastMs));
        }
    }
}

void EventLog::frameChanges(const EventPlace& at, const HandleCommand& before, const HandleCommand& after,
                            const int32_t* panelBefore, const int32_t* panelAfter, const int32_t* soundBefore,
                            const int32_t* soundAfter, int32_t driverBrake, int32_t driverPower, int32_t brakeNotches) {
    const int64_t now = at.timeMs;
    // Blinking and repeating that have ended.
    for (int k = 0; k < hostArraySize && activeRepeats_ > 0; ++k) {
        Repeat& p = panelRepeat_[k];
        if (p.active && (now < p.lastMs || now - p.lastMs > 1000)) {
            p.active = false;
            --activeRepeats_;
            line(at, panelName(k) + " stops blinking, " + panelState(panelBefore[k]) + " since " +
                         formatSeconds(p.lastMs) + " (panel " + std::to_string(k) + " = " +
                         std::to_string(panelBefore[k]) + ")");
        }
        Repeat& s = soundRepeat_[k];
        if (s.active && (now < s.lastMs || now - s.lastMs > 1000)) {
            s.active = false;
            --activeRepeats_;
            line(at, soundName(k) + " stops repeating (last started at " + formatSeconds(s.lastMs) + ")");
        }
    }

    if (after.brake != before.brake) {
        std::string text = "brake command " + describeBrakeCommand(after.brake, brakeNotches);
        // The driver's notch is added only when the module's command differs from it.
        if (after.brake != driverBrake) text += " (driver at notch " + std::to_string(driverBrake) + ")";
        line(at, text);
    }
    if (after.power != before.power) {
        std::string text = "power command notch " + std::to_string(after.power);
        if (after.power != driverPower) text += " (cut; driver at notch " + std::to_string(driverPower) + ")";
        line(at, text);
    }
    // Most frames change nothing the log shows: whole arrays are compared first. The two bars
    // move with the speed and are left to the trace and the chart.
    constexpr int bars = PanelElement::speedBar, afterBars = PanelElement::limitBar + 1;
    static_assert(afterBars == bars + 2, "the speed bar and the limit bar lie together");
    // When nothing outside the two bars changed, the per-element loop is skipped entirely.
    const bool panelChanged = std::memcmp(panelBefore, panelAfter, bars * sizeof(int32_t)) != 0 ||
                              std::memcmp(panelBefore + afterBars, panelAfter + afterBars,
                                          (hostArraySize - afterBars) * sizeof(int32_t)) != 0;
    for (int k = 0; k < hostArraySize && panelChanged; ++k) {
        if ((k >= bars && k < afterBars) || panelAfter[k] == panelBefore[k]) continue;
        Repeat& r = panelRepeat_[k];
        // The panel window is 500 ms. While an element is blinking, further changes write nothing
        // but still move lastMs, so the blinking lasts longer. For example, toggles at 0, 300 and
        // 600 ms put quickChanges at 2 on the third and start the blinking.
        soonAfter(r, now, 500);
        if (r.active) continue;
        // Blinking only once the lamp has been seen going back: on, off and on (or the reverse).
        if (r.quickChanges >= 2) {
            r.active = true;
            ++activeRepeats_;
            line(at, panelName(k) + " blinking (panel " + std::to_string(k) + " switches between " +
                         std::to_string(panelBefore[k]) + " and " + std::to_string(panelAfter[k]) + ")");
        } else {
            line(at, describePanel(k, panelAfter[k]));
        }
    }
    const bool soundChanged = std::memcmp(soundBefore, soundAfter, hostArraySize * sizeof(int32_t)) != 0;
    for (int k = 0; k < hostArraySize && soundChanged; ++k) {
        // "Unchanged" follows every one-shot start. After a 0 that a frame left and no line
        // told of, it tells that the 0 was the module's: its first frame writes 0 to the
        // elements whose command held 0 at load, which a host plays looping (docs/cab-wiring.md).
        int32_t v = soundAfter[k];
        if (v == soundBefore[k]) continue;
        if (v == SoundCommand::unchanged) {
            // framed_ is still false during the first frame, so a 0 from that frame is never told
            // here.
            if (soundBefore[k] == SoundCommand::continuous && !loopTold_[k] && framed_) {
                line(at, soundName(k) + " plays continuously (sound " + std::to_string(k) +
                             " = 0 from the first frame, then 2)");
            }
            // After the one-shot follow-up, the flag records whether the command left was a
            // looping one.
            loopTold_[k] = soundBefore[k] == SoundCommand::continuous;
            continue;
        }
        // The line below tells a continuous command, so it counts as told.
        loopTold_[k] = v == SoundCommand::continuous;
        if (v != SoundCommand::once) {
            line(at, describeSound(k, v));
            continue;
        }
        // Only one-shot starts go through repeat detection, with a 1000 ms window. A second start
        // inside it begins repeating at once, without a quickChanges threshold.
        Repeat& r = soundRepeat_[k];
        // Taken before soonAfter overwrites lastMs, so that the gap can be printed: starts at 2000
        // and 2700 ms print 700.
        int64_t previous = r.lastMs;
        bool soon = soonAfter(r, now, 1000);
        if (r.active) continue;
        if (soon) {
            r.active = true;
            ++activeRepeats_;
            line(at, soundName(k) + " repeating (started again after " + std::to_string(now - previous) +
                         " ms, sound " + std::to_string(k) + " = 1)");
        } else {
            line(at, describeSound(k, v));
        }
    }
    // From here on, frames are no longer the first.
    framed_ = true;
}

}  // namespace corvane::sim
