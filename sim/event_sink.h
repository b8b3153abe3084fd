// What keeps the event log's lines besides the text it writes: the event log hands each line,
// with where and when it happened, to a sink (the drive report's record of a run). Declared
// below both, so that the log knows nothing of its readers.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::sim {

// Where and when an event happened.
struct EventPlace {
    int32_t timeMs;
    double positionM;
    double speedKmh;
};

class EventSink {
public:
    // A line of the event log, as the log writes it.
    virtual void event(const EventPlace& at, const std::string& text) = 0;

protected:
    ~EventSink() = default;
};

}  // namespace corvane::sim
