#include "logfile/SampleRing.h"

#include <algorithm>

CSampleRing::CSampleRing(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1))
{
}

void CSampleRing::Push(double time, double value)
{
    const std::size_t room = 2 * m_capacity;
    if (m_times.size() == room) {
        // Keep the newest capacity - 1 samples; one move per `capacity`
        // pushes keeps a push cheap on average.
        const auto drop = static_cast<std::ptrdiff_t>(room - (m_capacity - 1));
        m_times.erase(m_times.begin(), m_times.begin() + drop);
        m_values.erase(m_values.begin(), m_values.begin() + drop);
    } else if (m_times.capacity() < room) {
        m_times.reserve(room);
        m_values.reserve(room);
    }
    m_times.push_back(time);
    m_values.push_back(value);
    m_size = std::min(m_size + 1, m_capacity);
}

void CSampleRing::Clear()
{
    m_times.clear();
    m_values.clear();
    m_size = 0;
}
