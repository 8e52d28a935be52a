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

std::string LogData::Label(std::size_t channel) const
{
    const LogChannel& c = channels[channel];
    return c.unit.empty() ? c.name : c.name + " (" + c.unit + ")";
}
