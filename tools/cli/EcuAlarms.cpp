/*
 * Builds the alarm limits that ecu poll checks and turns each polled value into alarm lines. SetUp
 * must run first: it stores a display format per parameter name, gives the engine each parameter's
 * resolved limits, then adds one warning limit per --alarm option. OnValue then passes samples to
 * the engine, keyed by the same UTF-8 name.
 */
#include "tools/cli/EcuAlarms.h"

#include <charconv>
#include <cmath>

#include "definitions/TextEncoding.h"
#include "live/LimitStore.h"
#include "live/Limits.h"

namespace {

const ParameterDef* FindPolled(const std::vector<const ParameterDef*>& params, const std::string& name)
{
    // Returns the first polled parameter whose UTF-8 name matches, or null.
    for (const ParameterDef* p : params) {
        if (ToUtf8(p->name) == name)
            return p;
    }
    return nullptr;
}

}  // namespace

bool CPollAlarms::SetUp(const VehicleDef& vehicle, const std::vector<const ParameterDef*>& params,
                        const std::vector<std::string>& alarmOptions, bool bImperial, std::string& error)
{
    for (const ParameterDef* p : params) {
        const std::string name = ToUtf8(p->name);
        // A parameter without a unit gets an empty unit label.
        const std::string unit = p->unit ? ToUtf8(p->unit->Label(bImperial)) : std::string();
        m_formats[name] = {name, p->decimals, unit};
        // The resolved limits combine the definition's own limits with the user's stored edits for
        // this vehicle.
        const ValueLimits limits = ResolveLimits(*p, ReadUserLimits(vehicle, p->name));
        m_engine.SetLimits(name, AlarmLimitsOf(*p, limits, bImperial), p->decimals);
    }
    for (const std::string& option : alarmOptions) {
        // The first '<' or '>' splits the option: "Coolant>105" gives the name "Coolant", the side
        // Above and the number 105. The whole rest must parse, so "Coolant>105x", "Coolant>" and
        // "Coolant>inf" fail.
        const std::size_t op = option.find_first_of("<>");
        const std::string name = op == std::string::npos ? option : option.substr(0, op);
        const ParameterDef* p = FindPolled(params, name);
        double number = 0;
        const char* first = op == std::string::npos ? nullptr : option.data() + op + 1;
        const char* last = option.data() + option.size();
        const bool bNumber = first && first != last && std::from_chars(first, last, number).ptr == last &&
                             std::isfinite(number);
        // The form is checked before the name, so an option that is both malformed and names an
        // unknown parameter reports the form.
        if (op == std::string::npos || !bNumber) {
            error = "--alarm needs NAME>NUMBER or NAME<NUMBER, not '" + option + "'";
            return false;
        }
        if (!p) {
            error = "--alarm names '" + name + "', which poll does not read";
            return false;
        }
        const AlarmSide side = option[op] == '>' ? AlarmSide::Above : AlarmSide::Below;
        // The number is in the unit shown; its hysteresis comes from the metric value.
        const double metric = ToMetricUnit(*p, number, bImperial);
        AlarmLimit limit = MakeAlarmLimit(*p, AlarmLevel::Warning, side, metric, bImperial);
        // The limit keeps the number as typed, in the displayed unit, to match the values OnValue
        // receives.
        limit.value = number;
        m_engine.AddLimit(name, limit, p->decimals);
    }
    return true;
}

std::vector<std::string> CPollAlarms::OnValue(const ParameterDef& param, float value, std::int64_t timeMs)
{
    std::vector<std::string> lines;
    const std::string name = ToUtf8(param.name);
    for (const AlarmEvent& event : m_engine.OnSample({name, static_cast<double>(value), true, timeMs})) {
        // Limits that clear with the same value (the warning and the danger
        // above) make one line: it names no limit.
        std::string line = AlarmLineText(event, m_formats[name]);
        // Only a line equal to the one just before is dropped; equal lines that are not adjacent
        // are all kept.
        if (lines.empty() || lines.back() != line)
            lines.push_back(std::move(line));
    }
    return lines;
}
