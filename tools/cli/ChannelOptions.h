// The options of `log info` and `log table` that compute over a log's
// channels: --channel 'NAME=EXPRESSION', and an expression where a channel
// is asked for.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "logfile/ComputedChannel.h"

// Takes one --channel value; the usage error when it is no NAME=EXPRESSION
// or the expression's form is wrong.
std::optional<std::string> ParseChannelOption(const std::string& value, std::vector<ComputedChannelDef>& defs);

// Adds the channels to the log in their order; the failure names the channel
// and says where its expression fails.
std::optional<std::string> AddChannelOptions(LogData& log, const std::vector<ComputedChannelDef>& defs);

// The channel a --value or --where names: one of the log's by name, else the
// expression's values added to the log as a channel of that name. Else the
// expression's error.
std::variant<std::size_t, ExpressionError> ChannelOrExpression(LogData& log, const std::string& text);
