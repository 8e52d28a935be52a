/*
 * Computes how long a value of each source stays fresh and judges ages against that limit, either
 * as 64-bit ages or on the wrapping 32-bit tick.
 */
#include "live/FreshnessRule.h"

#include <algorithm>

// The limit is the larger of the floor and periods times period. A 200 ms poll gives max(1000,
// 600) = 1000 ms, and a 150 ms wideband packet gives max(500, 750) = 750 ms.
std::uint32_t CFreshnessRule::LimitMs(ValueSource source, std::uint32_t periodMs)
{
    if (source == ValueSource::WidebandChannel)
        return std::max(CHANNEL_FLOOR_MS, CHANNEL_PERIODS * periodMs);
    return std::max(PARAMETER_FLOOR_MS, PARAMETER_PERIODS * periodMs);
}

bool CFreshnessRule::IsAgeFresh(ValueSource source, std::uint32_t periodMs, std::int64_t ageMs)
{
    return ageMs <= static_cast<std::int64_t>(LimitMs(source, periodMs));
}

bool CFreshnessRule::IsFresh(ValueSource source, std::uint32_t periodMs, std::uint32_t dwReceived,
                             std::uint32_t dwNow)
{
    // The difference as signed: right across the tick count's wrap.
    return IsAgeFresh(source, periodMs, static_cast<std::int32_t>(dwNow - dwReceived));
}
