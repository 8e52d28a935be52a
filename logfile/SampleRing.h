// The last samples of one channel, at most a fixed number of them: the
// oldest is dropped when a new one comes and the ring is full, so a live
// chart's memory does not grow with the length of a session. The owner may
// drop the samples older than it needs too; a slow channel then costs what
// it keeps, not what the fastest would. The samples stay in one contiguous
// run (the buffer moves the kept ones to its start once as many have been
// dropped, so it never holds more than twice what is kept), so the plotting
// and figure functions that take spans work on a ring as on a log.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

class CSampleRing {
public:
    explicit CSampleRing(std::size_t capacity);

    // Times must not go back.
    void Push(double time, double value);
    // Drops the samples before `time`.
    void DropBefore(double time);
    void Clear();

    std::size_t Size() const { return m_size; }
    // The samples the buffer has room for: its memory, dropped ones included.
    std::size_t Footprint() const { return m_times.capacity(); }
    // The kept samples, oldest first.
    std::span<const double> Times() const { return std::span<const double>(m_times).last(m_size); }
    std::span<const double> Values() const { return std::span<const double>(m_values).last(m_size); }

private:
    void Compact();

    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::vector<double> m_times;
    std::vector<double> m_values;
};
