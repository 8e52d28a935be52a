#include "logfile/LogData.h"

#include <limits>

namespace {

// A pause is a step of more than this many typical intervals: polling jitter
// and a slow cycle stay joined, a stopped recording does not.
constexpr double GAP_INTERVALS = 5.0;

}  // namespace

double LogData::GapSeconds() const
{
    // Without a typical step (one row, or all at one time) nothing is a gap.
    if (typicalIntervalSeconds <= 0.0)
        return std::numeric_limits<double>::infinity();
    return typicalIntervalSeconds * GAP_INTERVALS;
}

std::string ChannelLabel(const std::string& name, const std::string& unit)
{
    return unit.empty() || unit == name ? name : name + " (" + unit + ")";
}

std::string LogData::Label(std::size_t channel) const
{
    return ChannelLabel(channels[channel].name, channels[channel].unit);
}
