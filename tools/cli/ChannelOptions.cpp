/*
 * Turns --channel values into computed channels: ParseChannelOption checks only an expression's
 * form, and AddChannelOptions adds the definitions to a log, reporting failures along with the
 * log's channel list. ChannelOrExpression resolves a name or an expression to a channel index.
 */
#include "tools/cli/ChannelOptions.h"

#include "logfile/LogTable.h"

std::optional<std::string> ParseChannelOption(const std::string& value, std::vector<ComputedChannelDef>& defs)
{
    std::optional<ComputedChannelDef> def = ParseComputedChannelText(value);
    if (!def)
        return "--channel needs NAME=EXPRESSION, not '" + value + "'";
    if (const std::optional<ExpressionError> error = CheckExpressionForm(def->expression))
        return "--channel '" + def->name + "': " + error->Text();
    defs.push_back(std::move(*def));
    return std::nullopt;
}

std::optional<std::string> AddChannelOptions(LogData& log, const std::vector<ComputedChannelDef>& defs)
{
    // Stops at the first failing definition, and those added before it stay in the log.
    for (const ComputedChannelDef& def : defs)
        if (const std::optional<ExpressionError> error = AddComputedChannel(log, def))
            return "--channel '" + def.name + "': " + error->Text() + "; its channels: " + ListLogChannels(log);
    return std::nullopt;
}

std::variant<std::size_t, ExpressionError> ChannelOrExpression(LogData& log, const std::string& text)
{
    if (const std::optional<std::size_t> channel = FindLogChannel(log, text))
        return *channel;
    // The expression is added under its own text as its name and becomes the log's last channel,
    // which the index returned below relies on.
    if (std::optional<ExpressionError> error = AddComputedChannel(log, {text, "", std::nullopt, text}))
        return std::move(*error);
    return log.channels.size() - 1;
}
