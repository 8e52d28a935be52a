// A channel computed from the others of a log by an expression
// (ChannelExpression.h), added to the log as one more column so that every
// view and command takes it like a recorded one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logfile/ChannelExpression.h"
#include "logfile/LogData.h"

// Digits shown when none are asked for: the most of the channels used, and
// at least these, for a lambda from an AFR of one digit.
inline constexpr int COMPUTED_MIN_DECIMALS = 2;

struct ComputedChannelDef {
    std::string name;
    std::string unit;
    std::optional<int> decimals;  // none: from the channels it uses
    std::string expression;
};

// "NAME=EXPRESSION" or "NAME (UNIT)=EXPRESSION", as the command line takes
// it; none without a name before the first '='.
std::optional<ComputedChannelDef> ParseComputedChannelText(std::string_view text);

// Adds the channel, evaluated over every row, after the log's channels; a
// later one may use an earlier one. The error says what is wrong and where;
// the log is unchanged then.
std::optional<ExpressionError> AddComputedChannel(LogData& log, const ComputedChannelDef& def);
