#include "logfile/SampleRing.h"

#include <algorithm>

CSampleRing::CSampleRing(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1))
{
}

void CSampleRing::Push(double time, double value)
{
    m_times.push_back(time);
    m_values.push_back(value);
    m_size = std::min(m_size + 1, m_capacity);
    Compact();
}

void CSampleRing::DropBefore(double time)
{
    const auto kept = Times();
    m_size -= static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), time) - kept.begin());
    Compact();
}

void CSampleRing::Compact()
{
    // One move once the dropped samples are as many as the kept ones keeps a
    // push cheap on average and the buffer within twice what is kept.
    const std::size_t dropped = m_times.size() - m_size;
    if (dropped == 0 || dropped < m_size)
        return;
    const auto drop = static_cast<std::ptrdiff_t>(dropped);
    m_times.erase(m_times.begin(), m_times.begin() + drop);
    m_values.erase(m_values.begin(), m_values.begin() + drop);
}

void CSampleRing::Clear()
{
    m_times.clear();
    m_values.clear();
    m_size = 0;
}
