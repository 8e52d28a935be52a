// An expression over a log's channels, evaluated row by row: "Engine Speed"
// / 1000, lambda(AFR), "Coolant Temperature" >= 70 && abs(d("Throttle
// Position")) < 5. The arithmetic, comparisons, && || ! and the functions
// abs min max sqrt log exp are muparser's; if(c, a, b), lambda(AFR[, stoich])
// and afr(LAMBDA[, stoich]) are added to it; prev(CH), d(CH) and smooth(CH, N)
// look at other rows and are worked out over the column first
// (ColumnFunctions.h). Channels are named as in the log, in double quotes when
// the name holds anything but letters, digits, '_' and '.'.
//
// A row whose channels (or whose prev, d or smooth) have no value gets none:
// a gap stays a gap.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "logfile/LogData.h"

// Stoichiometric air-fuel ratio of petrol, the default of lambda() and afr().
inline constexpr double PETROL_STOICHIOMETRIC_AFR = 14.7;

// What is wrong and where: column is 1-based in the expression's characters
// (bytes for ASCII text).
struct ExpressionError {
    std::size_t column = 1;
    std::string message;

    // "column 14: unknown channel "Engine Sped""
    std::string Text() const;
};

// How a channel reference is read: the value on the row, or one of the
// functions over the column.
enum class ChannelUse { Value, Previous, Rate, Smooth };

struct ExpressionInput {
    std::size_t channel = 0;
    ChannelUse use = ChannelUse::Value;
    std::size_t samples = 0;  // smooth's window
};

// The log's channel that a name in the expression means; none for an
// unknown name.
using ChannelResolver = std::function<std::optional<std::size_t>(std::string_view name)>;

class CChannelExpression {
public:
    // Checks the expression and finds its channels; the error says where it
    // fails. Never throws.
    static std::variant<CChannelExpression, ExpressionError> Compile(std::string_view text,
                                                                     const ChannelResolver& resolve);

    CChannelExpression(CChannelExpression&&) noexcept;
    CChannelExpression& operator=(CChannelExpression&&) noexcept;
    ~CChannelExpression();

    const std::vector<ExpressionInput>& Inputs() const { return m_inputs; }

    // One value per row of the log whose channels it was compiled against.
    std::vector<double> Evaluate(const LogData& log);

private:
    struct Engine;
    CChannelExpression();

    std::vector<ExpressionInput> m_inputs;
    std::unique_ptr<Engine> m_pEngine;
};

// Resolves names among the log's channels as the command line does
// (FindLogChannel: exact, then any case, then "Name (unit)").
ChannelResolver LogChannelResolver(const LogData& log);

// Checks only the form of an expression, taking every name for a channel:
// for a command line checked before its files are read.
std::optional<ExpressionError> CheckExpressionForm(std::string_view text);
