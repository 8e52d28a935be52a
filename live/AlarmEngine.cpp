/*
 * Turns samples of named values into raised and cleared alarm events. SetLimits or AddLimit
 * registers limits under a name, and OnSample rounds each fresh value to the name's decimals. A
 * limit is raised as soon as the value enters its band, and cleared only after the value has
 * stayed past the hysteresis for CLEAR_HOLD_MS. ActiveAlarms lists active limits with the last
 * judged value.
 */
#include "live/AlarmEngine.h"

#include <cmath>

namespace {

// The value as the list shows it, so that what is judged is what is seen.
double AtDisplayPrecision(double value, int decimals)
{
    // With 1 decimal, 12.34 becomes round(123.4) / 10 = 12.3.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

bool InBand(const AlarmLimit& limit, double value)
{
    // The limit itself is in the band: a value of exactly 100 raises an Above limit of 100.
    return limit.side == AlarmSide::Above ? value >= limit.value : value <= limit.value;
}

bool BackPast(const AlarmLimit& limit, double value)
{
    // A small slack so that a value exactly the hysteresis away, after the
    // rounding to display precision, counts as back.
    const double slack = 1e-9 * (1.0 + std::fabs(limit.value));
    // For an Above limit of 100 with hysteresis 5, the value is back at 95 or below; the slack
    // here is about 1e-7.
    return limit.side == AlarmSide::Above ? value <= limit.value - limit.hysteresis + slack
                                          : value >= limit.value + limit.hysteresis - slack;
}

}  // namespace

void CAlarmEngine::SetLimits(const std::string& name, const std::vector<AlarmLimit>& limits, int decimals)
{
    if (limits.empty()) {
        // Dropping the name ends its active alarms without a Cleared event, and its later samples
        // are ignored.
        m_values.erase(name);
        return;
    }
    ValueState& state = m_values[name];
    state = ValueState{};
    state.decimals = decimals;
    for (const AlarmLimit& limit : limits)
        state.limits.push_back(LimitState{limit, false, false, std::nullopt});
}

void CAlarmEngine::AddLimit(const std::string& name, const AlarmLimit& limit, int decimals)
{
    // The existing limits keep their state, but the decimals apply to every limit of the name.
    ValueState& state = m_values[name];
    state.decimals = decimals;
    state.limits.push_back(LimitState{limit, false, false, std::nullopt});
}

void CAlarmEngine::RemoveAll()
{
    m_values.clear();
}

std::vector<AlarmEvent> CAlarmEngine::OnSample(const AlarmSample& sample)
{
    std::vector<AlarmEvent> events;
    const auto it = m_values.find(sample.name);
    if (it == m_values.end())
        return events;
    ValueState& state = it->second;
    // A stale, missing or non-finite sample judges nothing and restarts every hold, so a clear
    // needs an unbroken run of fresh samples.
    if (!sample.bFresh || !sample.value || !std::isfinite(*sample.value)) {
        for (LimitState& limit : state.limits)
            limit.backSinceMs.reset();
        return events;
    }
    const double value = AtDisplayPrecision(*sample.value, state.decimals);
    state.lastValue = value;
    for (LimitState& limit : state.limits) {
        if (!limit.bActive) {
            if (InBand(limit.limit, value)) {
                limit.bActive = true;
                limit.bAcknowledged = false;
                events.push_back({AlarmEvent::Kind::Raised, sample.name, limit.limit, value, sample.timeMs});
            }
            continue;
        }
        if (!BackPast(limit.limit, value)) {
            limit.backSinceMs.reset();
            continue;
        }
        // The hold counts from the first sample that was back.
        if (!limit.backSinceMs)
            limit.backSinceMs = sample.timeMs;
        if (sample.timeMs - *limit.backSinceMs >= CLEAR_HOLD_MS) {
            limit.bActive = false;
            limit.bAcknowledged = false;
            limit.backSinceMs.reset();
            events.push_back({AlarmEvent::Kind::Cleared, sample.name, limit.limit, value, sample.timeMs});
        }
    }
    return events;
}

std::vector<CAlarmEngine::Active> CAlarmEngine::ActiveAlarms() const
{
    std::vector<Active> active;
    for (const auto& [name, state] : m_values) {
        for (const LimitState& limit : state.limits) {
            if (limit.bActive)
                active.push_back({name, limit.limit, state.lastValue, limit.bAcknowledged});
        }
    }
    return active;
}

void CAlarmEngine::Acknowledge()
{
    for (auto& [name, state] : m_values) {
        for (LimitState& limit : state.limits) {
            // Only danger limits take the acknowledgement; a raise or a clear resets it.
            if (limit.bActive && limit.limit.level == AlarmLevel::Danger)
                limit.bAcknowledged = true;
        }
    }
}
