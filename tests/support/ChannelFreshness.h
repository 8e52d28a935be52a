// Whether an auxiliary input's channel is fresh at dwNow, by the one rule the
// window and the command line judge it by.
#pragma once

#include <cstdint>

#include "auxinputs/AuxProtocol.h"
#include "live/ValueSnapshot.h"

inline bool IsChannelFresh(CAuxProtocol& input, int index, std::uint32_t dwNow)
{
    const std::vector<ValueSnapshot> snapshots = TakeChannelSnapshots(input, false, dwNow);
    return index >= 0 && index < static_cast<int>(snapshots.size()) && snapshots[static_cast<std::size_t>(index)].bFresh;
}

// How long the input's channels stay fresh.
inline std::uint32_t ChannelFreshLimitMs(const CAuxProtocol& input)
{
    return CFreshnessRule::LimitMs(ValueSource::WidebandChannel, input.GetPacketPeriodMs());
}
