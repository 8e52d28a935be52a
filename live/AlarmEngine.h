// The alarm engine: one place that decides, sample by sample, when a value
// has entered a warning or danger band and when it has left it for good.
// The window and vorneth-cli feed it the same way: a name, the value (or
// none), whether it is fresh, and the time. Standard library only.
//
// A limit raises its alarm once, on the first fresh sample inside its band
// (at or beyond the limit). The alarm clears only once the value has stayed
// back past the limit by the limit's hysteresis for CLEAR_HOLD_MS, judged
// on fresh samples: a value dithering around the limit never flaps, and a
// stale sample or a state word raises nothing, clears nothing and restarts
// the hold (no value was seen meanwhile). Each limit of a value is an alarm
// of its own, so a value above both a warning and a danger limit holds both.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class AlarmLevel { Warning, Danger };
enum class AlarmSide { Below, Above };

struct AlarmLimit {
    AlarmLevel level = AlarmLevel::Warning;
    AlarmSide side = AlarmSide::Above;
    double value = 0;       // in the unit the samples come in
    double hysteresis = 0;  // how far back past `value` clears, same unit

    bool operator==(const AlarmLimit&) const = default;
};

struct AlarmSample {
    std::string name;
    std::optional<double> value;  // none: no number (a state word, nothing read)
    bool bFresh = false;
    std::int64_t timeMs = 0;      // any monotonic clock
};

struct AlarmEvent {
    enum class Kind { Raised, Cleared };
    Kind kind = Kind::Raised;
    std::string name;
    AlarmLimit limit;
    double value = 0;  // the sample that raised or cleared it, at display precision
    std::int64_t timeMs = 0;
};

class CAlarmEngine {
public:
    // The value must stay back past the limit this long before its alarm clears.
    static constexpr std::int64_t CLEAR_HOLD_MS = 1000;

    // The limits of one value, replacing those it had (and their alarms,
    // which end without a cleared event). `decimals` is its display
    // precision: samples are judged as they are shown.
    void SetLimits(const std::string& name, const std::vector<AlarmLimit>& limits, int decimals);
    // Adds one limit to those a value has.
    void AddLimit(const std::string& name, const AlarmLimit& limit, int decimals);
    void RemoveAll();

    std::vector<AlarmEvent> OnSample(const AlarmSample& sample);

    struct Active {
        std::string name;
        AlarmLimit limit;
        double value = 0;  // the latest fresh value
        bool bAcknowledged = false;
    };
    // The alarms raised and not yet cleared, in the order of the values' names.
    std::vector<Active> ActiveAlarms() const;
    bool HasLimits(const std::string& name) const { return m_values.count(name) != 0; }
    // Silences the active danger alarms until they clear.
    void Acknowledge();

private:
    struct LimitState {
        AlarmLimit limit;
        bool bActive = false;
        bool bAcknowledged = false;
        std::optional<std::int64_t> backSinceMs;  // first fresh sample back past the limit
    };
    struct ValueState {
        std::vector<LimitState> limits;
        int decimals = 0;
        double lastValue = 0;
    };
    std::map<std::string, ValueState> m_values;
};
