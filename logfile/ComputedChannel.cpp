/*
 * Parses a "NAME (UNIT)=EXPRESSION" definition into its parts and appends the evaluated channel to
 * a log. Parsing splits at the first '=', takes a trailing " (unit)" off the name, then strips
 * surrounding quotes. Adding checks the name, compiles the expression against the log's channels,
 * picks the decimals shown, and only then pushes the column; every error returns before push_back.
 */
#include "logfile/ComputedChannel.h"

#include <algorithm>
#include <variant>

#include "logfile/LogTable.h"
#include "logfile/LogText.h"

std::optional<ComputedChannelDef> ParseComputedChannelText(std::string_view text)
{
    const std::size_t at = text.find('=');
    if (at == std::string_view::npos)
        return std::nullopt;
    ComputedChannelDef def;
    std::string_view name = TrimBlanks(text.substr(0, at));
    // "Boost (kPa)": the unit as the log's labels show it.
    const std::size_t open = name.rfind(" (");
    // At least one character must stand between " (" and ")": for "Boost (kPa)", open is 5 and the
    // size is 11, so the unit is the 3 characters from 7, "kPa"; "Boost ()" stays all name.
    if (open != std::string_view::npos && name.size() > open + 3 && name.back() == ')') {
        def.unit = std::string(TrimBlanks(name.substr(open + 2, name.size() - open - 3)));
        name = TrimBlanks(name.substr(0, open));
    }
    // Quotes come off after the unit, so "\"Boost (kPa)\"" does not end in ')' and becomes the
    // name "Boost (kPa)" with no unit.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (name.empty())
        return std::nullopt;
    def.name = std::string(name);
    def.expression = std::string(TrimBlanks(text.substr(at + 1)));
    return def;
}

std::optional<ExpressionError> AddComputedChannel(LogData& log, const ComputedChannelDef& def)
{
    if (def.name.empty())
        return ExpressionError{1, "the channel needs a name"};
    for (const LogChannel& channel : log.channels)
        if (channel.name == def.name)
            return ExpressionError{1, "the log has a channel \"" + def.name + "\" already"};
    std::variant<CChannelExpression, ExpressionError> compiled =
        CChannelExpression::Compile(def.expression, LogChannelResolver(log));
    if (auto* pError = std::get_if<ExpressionError>(&compiled))
        return std::move(*pError);
    CChannelExpression& expression = std::get<CChannelExpression>(compiled);
    LogChannel channel;
    channel.name = def.name;
    channel.unit = def.unit;
    channel.expression = def.expression;
    // Inputs with 1 and 3 decimals give 3, inputs with 1 give the floor of 2, and a def.decimals
    // given overrides both.
    int decimals = COMPUTED_MIN_DECIMALS;
    for (const ExpressionInput& input : expression.Inputs())
        decimals = std::max(decimals, log.channels[input.channel].decimals);
    channel.decimals = def.decimals.value_or(decimals);
    // The new channel is not yet in log.channels while its expression is compiled and evaluated,
    // but channels added by earlier calls are.
    channel.values = expression.Evaluate(log);
    log.channels.push_back(std::move(channel));
    return std::nullopt;
}
