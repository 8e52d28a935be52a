// Which channels share a strip of the chart and which are shown. Each
// channel starts in a strip of its own; strips keep the order of their
// first channel, so the chart does not reshuffle when channels move.
#pragma once

#include <cstddef>
#include <vector>

class CStripLayout {
public:
    void Reset(std::size_t channels);
    // One more channel, shown in a strip of its own below the others.
    void AddChannel();
    std::size_t ChannelCount() const { return m_group.size(); }

    // Puts the channels into the strip of the first of them.
    void Combine(const std::vector<std::size_t>& channels);
    // Gives each of the channels a strip of its own.
    void Separate(const std::vector<std::size_t>& channels);
    void SetShown(std::size_t channel, bool shown);
    bool IsShown(std::size_t channel) const { return m_shown[channel]; }

    // The strips that have a shown channel, top to bottom, each with its
    // shown channels in channel order.
    std::vector<std::vector<std::size_t>> Strips() const;
    // 1-based position of the channel's strip among Strips(); 0 when hidden.
    int StripNumber(std::size_t channel) const;

private:
    std::vector<std::size_t> m_group;  // strip id per channel
    std::vector<bool> m_shown;
    std::size_t m_nextGroup = 0;
};
