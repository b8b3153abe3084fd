// The single-producer single-consumer ring between the host's thread (the producer, which
// must never wait) and the writer thread. Its slots are allocated once, at Load; a full ring
// drops records and counts them, and the count reaches the writer ahead of the next record
// that fits.
#pragma once

#include <atomic>
#include <cstdint>

#include "record/record.h"

namespace corvane::record {

class Ring {
public:
    // SLOTS: storage for CAPACITY records, CAPACITY a power of two. The ring does not own it.
    void attach(Record* slots, uint32_t capacity) {
        slots_ = slots;
        mask_ = capacity - 1;
        limit_ = capacity;
        dropped_ = 0;
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

    // Producer: appends R, or drops it when the ring is full. Never waits.
    bool push(const Record& r) {
        Record* slot = claim();
        if (slot == nullptr) return false;
        *slot = r;
        publish();
        return true;
    }

    // Producer: the slot of the next record, written in place and then published; null when
    // the ring is full (the record is dropped and counted). The common case is one comparison
    // with the limit the producer worked out the last time it read the consumer's index; only
    // at that limit, or with a count of dropped records to report first, does it read it again.
    Record* claim() {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == limit_) [[unlikely]]
            return claimAtLimit();
        return &slots_[head & mask_];
    }

    // Producer: hands the claimed slot to the consumer.
    void publish() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Producer: the number of records that fit now (one of them may go to a pending count of
    // dropped records).
    uint32_t room() const {
        const uint32_t used = head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire);
        return mask_ + 1 - used;
    }

    // Producer: true when a record (and a pending count of dropped records) would fit now.
    bool hasRoom() const { return room() >= 2; }

    // Consumer: moves up to MAX records into OUT; the number moved.
    uint32_t pop(Record* out, uint32_t max) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        uint32_t available = head_.load(std::memory_order_acquire) - tail;
        if (available > max) available = max;
        for (uint32_t i = 0; i < available; ++i) out[i] = slots_[(tail + i) & mask_];
        tail_.store(tail + available, std::memory_order_release);
        return available;
    }

    // Producer, once the consumer has stopped for good: the count of dropped records not handed
    // on yet (the frames hand it on ahead of the next record that fits), none pending afterwards.
    uint32_t takeDropped() {
        const uint32_t dropped = dropped_;
        dropped_ = 0;
        limit_ = head_.load(std::memory_order_relaxed);  // the next claim reads the consumer's index
        return dropped;
    }

private:
    // The ring looked full when last seen, or a count of dropped records waits: the consumer's
    // index is read again.
    [[gnu::noinline]] Record* claimAtLimit() {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        const uint32_t tail = tail_.load(std::memory_order_acquire);
        const uint32_t free = mask_ + 1 - (head - tail);
        if (free < (dropped_ != 0 ? 2u : 1u)) {
            if (dropped_ != INT32_MAX) ++dropped_;
            limit_ = head;  // every record takes this path until the count is out
            return nullptr;
        }
        limit_ = tail + mask_ + 1;
        if (dropped_ != 0) {
            slots_[head & mask_] = Record{Kind::lost, {static_cast<int32_t>(dropped_)}};
            dropped_ = 0;
            publish();
            return &slots_[(head + 1) & mask_];
        }
        return &slots_[head & mask_];
    }

    // The producer's fields share one cache line; the consumer's index has its own.
    alignas(64) Record* slots_ = nullptr;
    uint32_t mask_ = 0;
    uint32_t limit_ = 0;    // producer only: the head at which the ring looked full
    uint32_t dropped_ = 0;  // producer only
    std::atomic<uint32_t> head_{0};
    alignas(64) std::atomic<uint32_t> tail_{0};
};

}  // namespace corvane::record
