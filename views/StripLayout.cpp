/*
 * Keeps a strip id per channel and a shown flag per channel, both indexed by channel, so Reset (or
 * AddChannel) must have sized them before any other call. Ids are only compared for equality;
 * m_nextGroup hands out ids never used before, so a moved or added channel never lands in an
 * existing strip by accident. Strips() turns the ids into the ordered strip list and StripNumber
 * searches that list.
 */
#include "views/StripLayout.h"

#include <algorithm>
#include <map>

void CStripLayout::Reset(std::size_t channels)
{
    m_group.resize(channels);
    for (std::size_t i = 0; i < channels; ++i)
        m_group[i] = i;
    m_shown.assign(channels, true);
    // Ids 0 to channels-1 are now taken, so fresh ids start at channels.
    m_nextGroup = channels;
}

void CStripLayout::AddChannel()
{
    m_group.push_back(m_nextGroup++);
    m_shown.push_back(true);
}

void CStripLayout::Combine(const std::vector<std::size_t>& channels)
{
    if (channels.empty())
        return;
    // Every channel takes the id of the first one listed, so order matters: Combine({3,1}) moves
    // channel 1 into channel 3's strip. An empty list changes nothing.
    const std::size_t group = m_group[channels.front()];
    for (std::size_t channel : channels)
        m_group[channel] = group;
}

void CStripLayout::Separate(const std::vector<std::size_t>& channels)
{
    // A channel that shares its strip moves to a new one; the last stays.
    for (std::size_t channel : channels) {
        // Counted over all channels, hidden ones included. One in a strip alone keeps its id, so
        // separating a whole strip moves all but the last: channels 0,1,2 sharing an id give 0 and
        // 1 new ids, and 2 stays.
        const bool shared = std::count(m_group.begin(), m_group.end(), m_group[channel]) > 1;
        if (shared)
            m_group[channel] = m_nextGroup++;
    }
}

void CStripLayout::SetShown(std::size_t channel, bool shown)
{
    m_shown[channel] = shown;
}

std::vector<std::vector<std::size_t>> CStripLayout::Strips() const
{
    // Strips ordered by their first channel.
    std::map<std::size_t, std::size_t> stripOfGroup;  // group -> index in strips
    std::vector<std::vector<std::size_t>> strips;
    for (std::size_t channel = 0; channel < m_group.size(); ++channel) {
        if (!m_shown[channel])
            continue;
        // The map only takes the first channel of each id, so a strip's index is fixed by its
        // lowest shown channel.
        auto [it, added] = stripOfGroup.emplace(m_group[channel], strips.size());
        if (added)
            strips.emplace_back();
        strips[it->second].push_back(channel);
    }
    return strips;
}

int CStripLayout::StripNumber(std::size_t channel) const
{
    // Rebuilds every strip on each call.
    const auto strips = Strips();
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (std::find(strips[i].begin(), strips[i].end(), channel) != strips[i].end())
            return static_cast<int>(i) + 1;
    return 0;
}
