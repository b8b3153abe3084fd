// Which systems read each beacon type, and by which of the dispatcher's routes the beacon
// reaches them: the one table of it. The dispatcher (plugin/beacons.cpp) takes a beacon's route
// from here; corvane-sim names a beacon's readers from here.
#pragma once

#include <cstdint>

namespace corvane {

enum class BeaconSystem : uint8_t { Ps, P, Sn };

// How the dispatcher hands a beacon on. A route with one system passes the beacon on as it is;
// the others share it between systems under the conditions the dispatcher spells out.
enum class BeaconRoute : uint8_t {
    none,              // no system reads the type
    gradientAndAlarm,  // 0: Ps gradient and Sn signal at stop, with Sn on
    releaseOrStop,     // 1: Ps release at proceed; Sn immediate stop and Ps creep zone at stop
    p,                 // P transponders
    pOrSpeedCheck,     // 9: a P limit or release, else an Sn speed check
    ps,                // Ps coils
    lineMaximum,       // 64: the line's maximum speed, for Ps
    pair12,            // 12 at stop: a pair for Sn and Ps
    pair50,            // 50: a pair at stop, the Ps cut-out at proceed; both store Ps code 108
    pair55,            // 55 at stop: a pair for Sn and Ps
    psAndP,            // 17, 18: both, while moving
    fixedLimitA,       // 19: Ps fixed limit A (30, 50) or a P release (0)
    fixedLimitB,       // 20: Ps fixed limit B, else P
    snGate,            // 60, 61: the Sn timing gate
};

// The systems a route hands beacons to, in the order corvane-sim's event log names them.
struct BeaconReaders {
    BeaconSystem system[2];
    int count;
};

struct BeaconRouteReaders {
    BeaconRoute route;
    BeaconReaders readers;
};

// In the order of BeaconRoute.
inline constexpr BeaconRouteReaders beaconRouteReaders[] = {
    {BeaconRoute::none, {{}, 0}},
    {BeaconRoute::gradientAndAlarm, {{BeaconSystem::Ps, BeaconSystem::Sn}, 2}},
    {BeaconRoute::releaseOrStop, {{BeaconSystem::Ps, BeaconSystem::Sn}, 2}},
    {BeaconRoute::p, {{BeaconSystem::P}, 1}},
    {BeaconRoute::pOrSpeedCheck, {{BeaconSystem::P, BeaconSystem::Sn}, 2}},
    {BeaconRoute::ps, {{BeaconSystem::Ps}, 1}},
    {BeaconRoute::lineMaximum, {{BeaconSystem::Ps}, 1}},
    {BeaconRoute::pair12, {{BeaconSystem::Sn, BeaconSystem::Ps}, 2}},
    {BeaconRoute::pair50, {{BeaconSystem::Sn, BeaconSystem::Ps}, 2}},
    {BeaconRoute::pair55, {{BeaconSystem::Sn, BeaconSystem::Ps}, 2}},
    {BeaconRoute::psAndP, {{BeaconSystem::Ps, BeaconSystem::P}, 2}},
    {BeaconRoute::fixedLimitA, {{BeaconSystem::Ps, BeaconSystem::P}, 2}},
    {BeaconRoute::fixedLimitB, {{BeaconSystem::Ps, BeaconSystem::P}, 2}},
    {BeaconRoute::snGate, {{BeaconSystem::Sn}, 1}},
};

struct BeaconTypeRoute {
    int32_t type;
    BeaconRoute route;
};

// Every type a system reads; any other type is ignored.
inline constexpr BeaconTypeRoute beaconTypeRoutes[] = {
    {0, BeaconRoute::gradientAndAlarm},
    {1, BeaconRoute::releaseOrStop},
    {3, BeaconRoute::p},
    {4, BeaconRoute::p},
    {5, BeaconRoute::p},
    {6, BeaconRoute::p},
    {7, BeaconRoute::p},
    {8, BeaconRoute::p},
    {9, BeaconRoute::pOrSpeedCheck},
    {10, BeaconRoute::p},
    {11, BeaconRoute::ps},
    {12, BeaconRoute::pair12},
    {13, BeaconRoute::ps},
    {14, BeaconRoute::ps},
    {15, BeaconRoute::ps},
    {16, BeaconRoute::ps},
    {17, BeaconRoute::psAndP},
    {18, BeaconRoute::psAndP},
    {19, BeaconRoute::fixedLimitA},
    {20, BeaconRoute::fixedLimitB},
    {25, BeaconRoute::p},
    {50, BeaconRoute::pair50},
    {55, BeaconRoute::pair55},
    {60, BeaconRoute::snGate},
    {61, BeaconRoute::snGate},
    {64, BeaconRoute::lineMaximum},
    {70, BeaconRoute::ps},
};

// Beacon types run from 0 to this; the route of each is a constant looked up by index.
inline constexpr int32_t lastBeaconType = 70;

struct BeaconRouteByType {
    BeaconRoute route[lastBeaconType + 1];
};

constexpr BeaconRouteByType routesByType() {
    BeaconRouteByType byType{};
    for (const BeaconTypeRoute& entry : beaconTypeRoutes) byType.route[entry.type] = entry.route;
    return byType;
}

inline constexpr BeaconRouteByType beaconRouteByType = routesByType();

constexpr BeaconRoute beaconRoute(int32_t type) {
    return type >= 0 && type <= lastBeaconType ? beaconRouteByType.route[type] : BeaconRoute::none;
}

constexpr const BeaconReaders& beaconReaders(int32_t type) {
    return beaconRouteReaders[static_cast<int>(beaconRoute(type))].readers;
}

constexpr bool beaconRead(int32_t type, BeaconSystem system) {
    const BeaconReaders& readers = beaconReaders(type);
    for (int i = 0; i < readers.count; ++i) {
        if (readers.system[i] == system) return true;
    }
    return false;
}

constexpr bool routeReadersInRouteOrder() {
    int i = 0;
    for (const BeaconRouteReaders& entry : beaconRouteReaders) {
        if (static_cast<int>(entry.route) != i++) return false;
    }
    return true;
}
static_assert(routeReadersInRouteOrder());

constexpr bool typesWithinRange() {
    for (const BeaconTypeRoute& entry : beaconTypeRoutes) {
        if (entry.type < 0 || entry.type > lastBeaconType || entry.route == BeaconRoute::none) return false;
    }
    return true;
}
static_assert(typesWithinRange());

}  // namespace corvane
