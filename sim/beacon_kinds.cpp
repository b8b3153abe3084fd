/*
 * Turns a beacon record into the words a route author uses, one phrase per system that is on and
 * acts on it. A constant table lists beacon kinds: a type range, a condition on the signal, a
 * condition on the optional value, the system, and how the label shows the value. beaconMeanings
 * visits Ps, then P, then Sn, and for each system takes that system's first matching kind. A
 * compile-time check ties the table to the readers table, so that kinds and readers cannot drift
 * apart. whyNoSystemActs and beaconName build the chart's wording from the same meanings.
 */
#include "beacon_kinds.h"

#include <climits>
#include <cstdio>
#include <iterator>

namespace corvane::sim {

namespace {

enum class Signal : uint8_t { Any, Stop, Proceed };  // signal 0, signal not 0

// Which optional values a kind takes. A P limit encodes D × 1000 + V: V km/h from D m ahead.
enum class Optional : uint8_t {
    Any,
    Range,      // FROM to TO
    // Example with FROM 10000 and TO 100: 300045 matches (45 km/h from 300 m), while 300100 is a
    // multiple of 100 and does not.
    PLimit,     // FROM or more, not a multiple of TO
    NotPLimit,  // not 0, and below FROM or a multiple of TO
};

// What the label adds from the optional value (or distance).
enum class Shows : uint8_t { Nothing, Value, Kmh, Limit, Metres, Ms, Permille, Distance };

// One row of the table; typeFrom and typeTo bound an inclusive range of beacon types.
struct Kind {
    int32_t typeFrom, typeTo;
    Signal signal;
    Optional optional;
    // For Range these are inclusive bounds. For PLimit and NotPLimit, from is the lower bound and
    // to is a divisor that matches takes the remainder by.
    int32_t from, to;
    BeaconSystem system;
    bool needsSn;  // acts only while Sn is on too
    const char* name;
    Shows shows;
};

using S = BeaconSystem;
// Filler for from and to on rows whose optional is Any; matches never reads them there.
constexpr int32_t any = 0;

// The first kind of a system that matches names the beacon for that system.
constexpr Kind kinds[] = {
    // Ps coils.
    {70, 70, Signal::Stop, Optional::Range, 80, 80, S::Ps, false, "Ps stop coil", Shows::Value},
    {70, 70, Signal::Proceed, Optional::Range, 103, 103, S::Ps, false, "Ps release coil", Shows::Value},
    {70, 70, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps code coil", Shows::Value},
    {11, 11, Signal::Stop, Optional::Any, any, any, S::Ps, false, "Ps long target", Shows::Nothing},
    {13, 13, Signal::Proceed, Optional::Any, any, any, S::Ps, false, "Ps release", Shows::Nothing},
    {14, 14, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps code", Shows::Value},
    {16, 18, Signal::Any, Optional::Range, 0, 0, S::Ps, false, "Ps slot release", Shows::Nothing},
    {15, 18, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps slot limit", Shows::Kmh},
    {19, 19, Signal::Any, Optional::Range, 30, 50, S::Ps, false, "Ps fixed limit A", Shows::Kmh},
    {20, 20, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps fixed limit B", Shows::Nothing},
    {50, 50, Signal::Proceed, Optional::Range, 0, 0, S::Ps, false, "Ps cut-out coil", Shows::Nothing},
    {50, 50, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps code 108 coil", Shows::Nothing},
    {12, 12, Signal::Stop, Optional::Any, any, any, S::Ps, false, "Ps gradient pair", Shows::Nothing},
    {55, 55, Signal::Stop, Optional::Any, any, any, S::Ps, false, "Ps gradient pair", Shows::Nothing},
    // Ps takes a gradient without its sign; one without a value (at proceed: at stop it is
    // the Sn signal) still uses up a code 108.
    {0, 0, Signal::Any, Optional::Range, 1, INT32_MAX, S::Ps, true, "Ps gradient", Shows::Permille},
    {0, 0, Signal::Any, Optional::Range, INT32_MIN, -1, S::Ps, true, "Ps gradient", Shows::Permille},
    {0, 0, Signal::Proceed, Optional::Any, any, any, S::Ps, true, "Ps gradient", Shows::Permille},
    {1, 1, Signal::Proceed, Optional::Any, any, any, S::Ps, false, "Ps release", Shows::Nothing},
    {1, 1, Signal::Stop, Optional::Any, any, any, S::Ps, false, "Ps creep zone", Shows::Nothing},
    {64, 64, Signal::Any, Optional::Any, any, any, S::Ps, false, "Ps line maximum", Shows::Kmh},
    // P transponders.
    {3, 5, Signal::Stop, Optional::Any, any, any, S::P, false, "P stop target", Shows::Distance},
    {3, 5, Signal::Proceed, Optional::Any, any, any, S::P, false, "P at proceed (release)", Shows::Nothing},
    {6, 6, Signal::Any, Optional::Any, any, any, S::P, false, "P short limit", Shows::Limit},
    {7, 7, Signal::Any, Optional::Range, 11, 999, S::P, false, "P limit", Shows::Kmh},
    {7, 7, Signal::Any, Optional::Range, 1000, INT32_MAX, S::P, false, "P limit", Shows::Limit},
    {8, 10, Signal::Any, Optional::Range, 0, 0, S::P, false, "P limit release", Shows::Nothing},
    {8, 8, Signal::Any, Optional::Range, 10000, INT32_MAX, S::P, false, "P limit", Shows::Limit},
    {9, 9, Signal::Any, Optional::PLimit, 10000, 100, S::P, false, "P limit", Shows::Limit},
    {10, 10, Signal::Any, Optional::PLimit, 10000, 1000, S::P, false, "P limit", Shows::Limit},
    {10, 10, Signal::Any, Optional::Any, any, any, S::P, false, "P ends in", Shows::Metres},
    {17, 20, Signal::Any, Optional::Any, any, any, S::P, false, "P limit release", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 0, 0, S::P, false, "P ends here", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 1, 1, S::P, false, "P zone 1 (Sn held)", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 2, 2, S::P, false, "P zone 2", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 3, 3, S::P, false, "P dual slots on", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 4, 4, S::P, false, "P dual slots off", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 5, 5, S::P, false, "P West variant on", Shows::Nothing},
    {25, 25, Signal::Any, Optional::Range, 6, 6, S::P, false, "P West variant off", Shows::Nothing},
    // Sn spot beacons.
    {0, 0, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn signal at stop", Shows::Nothing},
    {1, 1, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn immediate stop", Shows::Nothing},
    {9, 9, Signal::Any, Optional::NotPLimit, 10000, 100, S::Sn, false, "Sn speed check", Shows::Kmh},
    {12, 12, Signal::Stop, Optional::Range, 0, 0, S::Sn, false, "Sn timing pair", Shows::Nothing},
    {12, 12, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn speed pair", Shows::Kmh},
    {50, 50, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn timing pair", Shows::Nothing},
    {55, 55, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn timing pair", Shows::Nothing},
    {60, 60, Signal::Any, Optional::Any, any, any, S::Sn, false, "Sn gate start", Shows::Nothing},
    {61, 61, Signal::Stop, Optional::Any, any, any, S::Sn, false, "Sn gate end", Shows::Ms},
};

// A kind names a beacon only for a system that reads its types, and every system that reads a
// type has a kind to name it by.
constexpr bool kindsFollowTheReaders() {
    // First rule: every type in a kind's range must be read by that kind's system.
    for (const Kind& k : kinds) {
        for (int32_t type = k.typeFrom; type <= k.typeTo; ++type) {
            if (!beaconRead(type, k.system)) return false;
        }
    }
    // Second rule: for every routed type and each system that reads it, some kind of that system
    // covers the type. Signal and value conditions are not checked here, so a covered type can
    // still match no kind for some records.
    for (const BeaconTypeRoute& entry : beaconTypeRoutes) {
        const BeaconReaders& readers = beaconReaders(entry.type);
        for (int i = 0; i < readers.count; ++i) {
            bool named = false;
            for (const Kind& k : kinds) {
                named = named || (k.system == readers.system[i] && entry.type >= k.typeFrom && entry.type <= k.typeTo);
            }
            if (!named) return false;
        }
    }
    return true;
}
// A table edit that breaks either rule fails the build instead of naming beacons wrongly at run
// time.
static_assert(kindsFollowTheReaders());

// Checks the type range first, then the signal (Stop wants 0, Proceed anything else), then the
// optional value.
bool matches(const Kind& k, const BeaconRecord& b) {
    if (b.type < k.typeFrom || b.type > k.typeTo) return false;
    if (k.signal == Signal::Stop && b.signal != 0) return false;
    if (k.signal == Signal::Proceed && b.signal == 0) return false;
    const int32_t v = b.optional;
    switch (k.optional) {
        case Optional::Any: return true;
        case Optional::Range: return v >= k.from && v <= k.to;
        case Optional::PLimit: return v >= k.from && v % k.to != 0;
        // With 10000 and 100: 80 matches (below 10000), 300100 matches (a multiple of 100), 300045
        // does not (that one is a P limit), and 0 is excluded outright.
        case Optional::NotPLimit: return v != 0 && (v < k.from || v % k.to == 0);
    }
    // Reached only for a value outside the enum's listed cases.
    return false;
}

std::string label(const Kind& k, const BeaconRecord& b) {
    const std::string name = k.name;
    const int32_t v = b.optional;
    switch (k.shows) {
        case Shows::Nothing: return name;
        case Shows::Value: return name + " " + std::to_string(v);
        case Shows::Kmh: return name + " " + std::to_string(v) + " km/h";
        case Shows::Limit: {
            // 300045 splits into 300 m and 45 km/h, giving "P limit 45 km/h in 300 m". A value of
            // 45 has 0 metres, so the " in" part is left off.
            const int32_t metres = v / 1000, kmh = v % 1000;
            return name + " " + std::to_string(kmh) + " km/h" +
                   (metres > 0 ? " in " + std::to_string(metres) + " m" : "");
        }
        case Shows::Metres: return name + " " + std::to_string(v) + " m";
        case Shows::Ms: return name + " " + std::to_string(v) + " ms";
        case Shows::Permille:
            // The sign is dropped: -15 shows as "15 ‰". Widening to int64_t first lets INT32_MIN,
            // which the gradient range admits, be negated without overflow. A 0 comes from the
            // proceed-only gradient row.
            return v == 0 ? name + " (none given)" : name + " " + std::to_string(v < 0 ? -int64_t{v} : v) + " \u2030";
        case Shows::Distance: {
            char text[32];
            // %g keeps whole distances short, so 250.0 prints as "250".
            std::snprintf(text, sizeof text, " in %g m", static_cast<double>(b.distance));
            return name + text;
        }
    }
    return name;
}

// Any system other than Ps or P reads the Sn switch.
bool isOn(BeaconSystem s, const SystemsOn& on) {
    return s == BeaconSystem::Ps ? on.ps : s == BeaconSystem::P ? on.p : on.sn;
}

}  // namespace

const char* systemName(BeaconSystem system) {
    return system == BeaconSystem::Ps ? "Ps" : system == BeaconSystem::P ? "P" : "Sn";
}

std::vector<BeaconMeaning> beaconMeanings(const BeaconRecord& beacon, const SystemsOn& on) {
    std::vector<BeaconMeaning> meanings;
    // The visiting order sets the order of the result, and so the order of the joined name.
    for (BeaconSystem system : {BeaconSystem::Ps, BeaconSystem::P, BeaconSystem::Sn}) {
        if (!isOn(system, on)) continue;
        for (const Kind& k : kinds) {
            // Kinds marked needsSn are skipped while Sn is off. With Sn off, type 0 then gets no
            // Ps meaning at all.
            if (k.system != system || (k.needsSn && !on.sn) || !matches(k, beacon)) continue;
            meanings.push_back({system, label(k, beacon)});
            // Only the first match per system counts. The table therefore puts specific rows ahead
            // of the catch-alls, for example "Ps stop coil" (80 at stop) ahead of "Ps code coil".
            break;
        }
    }
    return meanings;
}

std::string whyNoSystemActs(const BeaconRecord& beacon, const SystemsOn& on) {
    const BeaconReaders& readers = beaconReaders(beacon.type);
    // Checked before the meanings, because a type without readers can never have one.
    if (readers.count == 0) return "no system reads beacon type " + std::to_string(beacon.type);
    if (!beaconMeanings(beacon, on).empty()) return {};
    std::string off;
    int count = 0;
    // Lists the readers of the type that the run switched off, joined as "P and Sn".
    for (int i = 0; i < readers.count; ++i) {
        if (isOn(readers.system[i], on)) continue;
        off += std::string(count++ == 0 ? "" : " and ") + systemName(readers.system[i]);
    }
    // Also empty when every reader is on but none of its kinds matches this record's signal or
    // value.
    return count == 0 ? std::string() : off + (count == 1 ? " is off" : " are off");
}

std::string beaconName(const std::vector<BeaconMeaning>& meanings, const BeaconRecord& beacon) {
    // The fallback name when no system that is on gives a meaning.
    if (meanings.empty()) return "type " + std::to_string(beacon.type) + " (in no form a system that is on acts on)";
    std::string name;
    // Meanings are joined with " + ", keeping the Ps, P, Sn order of beaconMeanings.
    for (const BeaconMeaning& m : meanings) name += (name.empty() ? "" : " + ") + m.text;
    return name;
}

}  // namespace corvane::sim
