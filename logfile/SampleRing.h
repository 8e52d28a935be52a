// The last samples of one channel, at most a fixed number of them: the
// oldest is dropped when a new one comes and the ring is full, so a live
// chart's memory does not grow with the length of a session. The samples
// stay in one contiguous run (the buffer holds twice the capacity and moves
// the newest half to its start when it fills), so the plotting and figure
// functions that take spans work on a ring as on a log.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

class CSampleRing {
public:
    explicit CSampleRing(std::size_t capacity);

    void Push(double time, double value);
    void Clear();

    std::size_t Capacity() const { return m_capacity; }
    std::size_t Size() const { return m_size; }
    // The kept samples, oldest first.
    std::span<const double> Times() const { return std::span<const double>(m_times).last(m_size); }
    std::span<const double> Values() const { return std::span<const double>(m_values).last(m_size); }

private:
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::vector<double> m_times;
    std::vector<double> m_values;
};
