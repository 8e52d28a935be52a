/*
 * Compiles a user's channel expression for muparser and evaluates it row by row over a log.
 * CExpressionRewriter scans the text once, putting an input variable in place of each channel
 * reference and column function call, and records for every output character the user's column it
 * came from. Compile binds one slot per input, has muparser parse the rewritten text, and maps its
 * errors back to the user's columns and words. Evaluate computes the column functions, then fills
 * the slots from each row and leaves a row empty when any input is NaN.
 */
#include "logfile/ChannelExpression.h"

#include <muParser.h>

#include <cmath>
#include <limits>
#include <regex>

#include "logfile/ColumnFunctions.h"
#include "logfile/LogTable.h"

namespace {

// NaN marks a row without a result; Evaluate also takes a NaN input as a gap.
constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The names under which the inputs reach muparser: the channels' own names
// may hold anything, these are plain identifiers no one types.
std::string InputVariable(std::size_t index)
{
    // The index is the input's position in m_inputs, so _v0 is the first distinct input met in the
    // text.
    return "_v" + std::to_string(index);
}

double Not(double value)
{
    // Any nonzero value is true, so !0 gives 1 and !2.5 gives 0.
    return value == 0.0 ? 1.0 : 0.0;
}

double If(double condition, double whenTrue, double whenFalse)
{
    // muparser hands over all three values already computed, so both branches are evaluated on
    // every row; a nonzero condition picks whenTrue.
    return condition != 0.0 ? whenTrue : whenFalse;
}

// lambda(AFR[, stoich]) and afr(LAMBDA[, stoich]); the number of arguments is
// checked before muparser sees them.
double Stoichiometric(const double* pArgs, int count)
{
    // A second argument replaces the petrol ratio: lambda(X, 6.4) divides by 6.4. The rewriter's
    // check leaves count at 1 or 2.
    return count > 1 ? pArgs[1] : PETROL_STOICHIOMETRIC_AFR;
}

double Lambda(const double* pArgs, int count)
{
    return pArgs[0] / Stoichiometric(pArgs, count);
}

double Afr(const double* pArgs, int count)
{
    return pArgs[0] * Stoichiometric(pArgs, count);
}

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c)
{
    // A point counts as part of a bare name, so a dotted name stays one channel reference.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The functions the rewriter computes itself over a whole column; muparser never sees these names.
std::optional<ChannelUse> ColumnFunction(std::string_view name)
{
    if (name == "prev")
        return ChannelUse::Previous;
    if (name == "d")
        return ChannelUse::Rate;
    if (name == "smooth")
        return ChannelUse::Smooth;
    return std::nullopt;
}

}  // namespace

// Columns are 1-based, as Error and ColumnOf make them.
std::string ExpressionError::Text() const
{
    return "column " + std::to_string(column) + ": " + message;
}

// Kept behind a pointer so that moving a CChannelExpression leaves the slot addresses bound in the
// parser valid.
struct CChannelExpression::Engine {
    mu::Parser parser;
    std::vector<double> slots;  // one per input, bound to its variable
};

namespace {

// lambda and afr take a variable argument list, whose count the rewriter checks before muparser
// sees them. The false asks muparser not to optimize calls of these functions.
void DefineFunctions(mu::Parser& parser)
{
    parser.DefineInfixOprt("!", Not);
    parser.DefineFun("if", If, false);
    parser.DefineFun("lambda", Lambda, false);
    parser.DefineFun("afr", Afr, false);
}

// Turns the user's text into muparser's: channel references become input
// variables, the column functions their own inputs. Every character written
// remembers the column it came from, so that muparser's errors point into the
// user's text.
class CExpressionRewriter {
public:
    CExpressionRewriter(std::string_view text, const ChannelResolver& resolve, const mu::Parser& parser)
        : m_text(text), m_resolve(resolve), m_parser(parser)
    {
    }

    // One pass from left to right. Every branch consumes at least one character, so the loop ends,
    // and the first error stops it.
    std::optional<ExpressionError> Run()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            std::optional<ExpressionError> error;
            if (c == '"') {
                error = Reference(ChannelUse::Value, 0);
            } else if (IsDigit(c) || (c == '.' && m_at + 1 < m_text.size() && IsDigit(m_text[m_at + 1]))) {
                Number();
            } else if (IsNameStart(c)) {
                error = Name();
            } else if (c == '=') {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '=')
                    Copy(2);
                else
                    return Error(m_at, "\"=\" assigns nothing here; compare with \"==\"");
            } else if ((c == '<' || c == '>' || c == '!') && m_at + 1 < m_text.size() && m_text[m_at + 1] == '=') {
                // <=, >= and != are copied together, so their = never reaches the assignment check
                // on the next turn.
                Copy(2);
            } else {
                Copy(1);
            }
            if (error)
                return error;
        }
        return std::nullopt;
    }

    const std::string& Rewritten() const { return m_out; }
    std::vector<ExpressionInput>& Inputs() { return m_inputs; }

    // The column of a position in the rewritten text.
    std::size_t ColumnOf(std::size_t position) const
    {
        // A position past the end, muparser's report of the text's end, maps to the column after
        // the user's last character.
        return (position < m_origin.size() ? m_origin[position] : m_text.size()) + 1;
    }

    // The user's words for a token of muparser's: a channel reference for an
    // input variable.
    std::string UserToken(const std::string& token) const
    {
        // Input i's variable is _vi, so the token is compared with each. Any other token is
        // muparser's own and is returned unchanged.
        for (std::size_t i = 0; i < m_inputTexts.size(); ++i)
            if (token == InputVariable(i))
                return m_inputTexts[i];
        return token;
    }

private:
    // Positions are 0-based, columns 1-based.
    static ExpressionError Error(std::size_t at, std::string message) { return {at + 1, std::move(message)}; }

    void Emit(std::string_view piece, std::size_t origin)
    {
        m_out += piece;
        // One origin per emitted character keeps m_origin as long as m_out: the three characters
        // of "_v0" all get the reference's column.
        m_origin.insert(m_origin.end(), piece.size(), origin);
    }

    void Copy(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Emit(m_text.substr(m_at + i, 1), m_at + i);
        m_at += count;
    }

    void SkipBlanks()
    {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
    }

    // Digits, a point, an exponent: copied whole, so that "2e3" is no name.
    void Number()
    {
        // Takes "12.5e-3" whole: digits and points, then e, an optional sign and digits. An e with
        // no digit after it is left for the next turn, where it starts a name, so "2e" splits into
        // 2 and e.
        std::size_t end = m_at;
        while (end < m_text.size() && (IsDigit(m_text[end]) || m_text[end] == '.'))
            ++end;
        if (end < m_text.size() && (m_text[end] == 'e' || m_text[end] == 'E')) {
            std::size_t exponent = end + 1;
            if (exponent < m_text.size() && (m_text[exponent] == '+' || m_text[exponent] == '-'))
                ++exponent;
            if (exponent < m_text.size() && IsDigit(m_text[exponent])) {
                end = exponent;
                while (end < m_text.size() && IsDigit(m_text[end]))
                    ++end;
            }
        }
        Copy(end - m_at);
    }

    std::string_view BareName()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && IsNameChar(m_text[m_at]))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }

    // A channel's name, quoted or bare, at the current place: the name and
    // the text it was written as; none when there is no name.
    std::optional<ExpressionError> ChannelName(std::string& name, std::string& written)
    {
        const std::size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            // A quoted name runs to the next quote and may hold anything else, blanks and
            // operators included; the quotes are not part of the name.
            const std::size_t close = m_text.find('"', m_at + 1);
            if (close == std::string_view::npos)
                return Error(start, "the channel name has no closing '\"'");
            name = std::string(m_text.substr(m_at + 1, close - m_at - 1));
            m_at = close + 1;
        } else if (m_at < m_text.size() && IsNameStart(m_text[m_at])) {
            name = std::string(BareName());
        } else {
            return Error(start, "a channel name is expected here");
        }
        // written keeps the quotes, so messages and UserToken use the user's own spelling.
        written = std::string(m_text.substr(start, m_at - start));
        return std::nullopt;
    }

    // A channel at the current place, read as use says; its variable is
    // written at the column where the reference (or its function) starts.
    std::optional<ExpressionError> Reference(ChannelUse use, std::size_t samples, std::size_t origin = SIZE_MAX,
                                             std::string written = {})
    {
        const std::size_t start = m_at;
        std::string name, text;
        if (std::optional<ExpressionError> error = ChannelName(name, text))
            return error;
        const std::optional<std::size_t> channel = m_resolve(name);
        if (!channel)
            return Error(start, "unknown channel \"" + name + "\"");
        // A call's input takes the call's start column and text; a plain reference takes its own.
        AddInput({*channel, use, samples}, origin == SIZE_MAX ? start : origin, written.empty() ? text : written);
        return std::nullopt;
    }

    void AddInput(const ExpressionInput& input, std::size_t origin, const std::string& written)
    {
        // An equal channel, use and sample count reuses an input, so RPM + "RPM" binds _v0 twice.
        // The first spelling seen is the one kept for messages.
        std::size_t index = 0;
        while (index < m_inputs.size() &&
               !(m_inputs[index].channel == input.channel && m_inputs[index].use == input.use &&
                 m_inputs[index].samples == input.samples))
            ++index;
        if (index == m_inputs.size()) {
            m_inputs.push_back(input);
            m_inputTexts.push_back(written);
        }
        Emit(InputVariable(index), origin);
    }

    // A bare word: a function when "(" follows, else a channel (or one of
    // muparser's constants such as _pi).
    std::optional<ExpressionError> Name()
    {
        const std::size_t start = m_at;
        const std::string_view name = BareName();
        const std::size_t afterName = m_at;
        SkipBlanks();
        // No "(" follows the word, blanks skipped. The word is rewound and read as a channel,
        // unless no channel has that name and muparser knows it as a constant: then it is copied.
        // A channel named like a constant wins.
        if (m_at >= m_text.size() || m_text[m_at] != '(') {
            m_at = start;
            const std::string copy(name);
            if (!m_resolve(copy) && m_parser.GetConst().count(copy) != 0) {
                Copy(name.size());
                return std::nullopt;
            }
            return Reference(ChannelUse::Value, 0);
        }
        if (const std::optional<ChannelUse> use = ColumnFunction(name))
            return ColumnCall(*use, name, start);
        // Any other function must be one the parser knows, its own or one DefineFunctions added.
        if (m_parser.GetFunDef().count(std::string(name)) == 0)
            return Error(start, "unknown function \"" + std::string(name) + "\"");
        // Only these two have their argument count checked here; muparser checks fixed counts
        // itself and reports them through the too many or too few cases of ParserMessage.
        if (name == "lambda" || name == "afr") {
            const std::size_t arguments = ArgumentCount(m_at);
            if (arguments < 1 || arguments > 2)
                return Error(start, std::string(name) + " takes a value and, for fuels other than petrol, " +
                                        "the stoichiometric ratio");
        }
        // Only the name is copied. The parenthesis and the arguments go through later turns of
        // Run, so channels inside them are rewritten too.
        m_at = start;
        Copy(afterName - start);
        return std::nullopt;
    }

    // The arguments between the parenthesis at open and its partner.
    std::size_t ArgumentCount(std::size_t open) const
    {
        // Commas are counted at depth 1, and quoted names are skipped whole, so afr("A,B", 6.4)
        // has 2 arguments. Parentheses holding only blanks count as none, and an unclosed
        // parenthesis counts to the end of the text.
        int depth = 0;
        std::size_t commas = 0;
        bool bQuoted = false;
        bool bEmpty = true;
        for (std::size_t i = open; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '"')
                bQuoted = !bQuoted;
            if (bQuoted)
                continue;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                break;
            else if (c == ',' && depth == 1)
                ++commas;
            if (i > open && !IsBlank(c))
                bEmpty = false;
        }
        return bEmpty ? 0 : commas + 1;
    }

    // prev(CH), d(CH), smooth(CH, N): one channel, and smooth's count.
    std::optional<ExpressionError> ColumnCall(ChannelUse use, std::string_view function, std::size_t start)
    {
        const std::string usage = use == ChannelUse::Smooth ? std::string(function) + "(CHANNEL, SAMPLES)"
                                                            : std::string(function) + "(CHANNEL)";
        // m_at stands on the "(" because Name only skipped blanks to reach it.
        ++m_at;  // the "("
        SkipBlanks();
        const std::size_t channelAt = m_at;
        std::string name, written;
        // The name's own error is replaced by the usage text.
        if (ChannelName(name, written))
            return Error(channelAt, std::string(function) + " takes a channel: " + usage);
        const std::optional<std::size_t> channel = m_resolve(name);
        if (!channel)
            return Error(channelAt, "unknown channel \"" + name + "\"");
        SkipBlanks();
        std::size_t samples = 0;
        if (use == ChannelUse::Smooth) {
            const std::size_t countAt = m_at;
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                SkipBlanks();
                // The count stops growing once it reaches a million, so it cannot overflow. A
                // digit left unread then fails the ")" check below.
                while (m_at < m_text.size() && IsDigit(m_text[m_at]) && samples < 1'000'000)
                    samples = samples * 10 + static_cast<std::size_t>(m_text[m_at++] - '0');
                SkipBlanks();
            }
            // No comma, no digits and an explicit 0 all leave samples at 0 and give the usage
            // message.
            if (samples == 0)
                return Error(countAt, "smooth takes a whole number of samples above 0: " + usage);
        }
        if (m_at >= m_text.size() || m_text[m_at] != ')')
            return Error(m_at, std::string(function) + " takes one channel: " + usage);
        ++m_at;
        // The input's text is the whole call, "smooth(RPM, 5)"; smooth(RPM, 5) and smooth(RPM, 10)
        // differ in samples and become two inputs.
        AddInput({*channel, use, samples}, start, std::string(m_text.substr(start, m_at - start)));
        return std::nullopt;
    }

    // A view: the text must outlive the rewriter, which lives only within Compile.
    std::string_view m_text;
    const ChannelResolver& m_resolve;
    const mu::Parser& m_parser;
    std::size_t m_at = 0;
    std::string m_out;
    // For each character of m_out, the 0-based position in m_text it came from.
    std::vector<std::size_t> m_origin;
    std::vector<ExpressionInput> m_inputs;
    // m_inputTexts[i] is how input i was first written, for messages.
    std::vector<std::string> m_inputTexts;
};

// muparser's complaint in the user's words, without its position (the column
// says where).
std::string ParserMessage(const mu::Parser::exception_type& error, const CExpressionRewriter& rewriter)
{
    // Turns _vN back into the reference the user wrote before it goes into a message.
    const std::string token = rewriter.UserToken(error.GetToken());
    // Codes with a plain cause get a short message naming the user's token.
    switch (error.GetCode()) {
    case mu::ecUNEXPECTED_EOF: return "the expression ends too early";
    case mu::ecEMPTY_EXPRESSION: return "the expression is empty";
    case mu::ecMISSING_PARENS: return "a closing \")\" is missing";
    case mu::ecTOO_MANY_PARAMS: return "too many arguments for \"" + token + "\"";
    case mu::ecTOO_FEW_PARAMS: return "too few arguments for \"" + token + "\"";
    case mu::ecUNEXPECTED_OPERATOR:
    case mu::ecUNASSIGNABLE_TOKEN:
    case mu::ecUNEXPECTED_ARG_SEP:
    case mu::ecUNEXPECTED_ARG:
    case mu::ecUNEXPECTED_VAL:
    case mu::ecUNEXPECTED_VAR:
    case mu::ecUNEXPECTED_PARENS:
    case mu::ecUNEXPECTED_FUN: return "unexpected \"" + token + "\"";
    default: break;
    }
    // Other codes keep muparser's own message, with its position removed because the column
    // replaces it.
    static const std::regex position(" at position [0-9]+\\.?");
    return std::regex_replace(error.GetMsg(), position, "");
}

}  // namespace

// Each expression owns its own parser. The moves and the destructor are defaulted here, where
// Engine is complete.
CChannelExpression::CChannelExpression() : m_pEngine(std::make_unique<Engine>()) {}
CChannelExpression::CChannelExpression(CChannelExpression&&) noexcept = default;
CChannelExpression& CChannelExpression::operator=(CChannelExpression&&) noexcept = default;
CChannelExpression::~CChannelExpression() = default;

std::variant<CChannelExpression, ExpressionError> CChannelExpression::Compile(std::string_view text,
                                                                              const ChannelResolver& resolve)
{
    CChannelExpression expression;
    Engine& engine = *expression.m_pEngine;
    try {
        // Defined before the rewriter runs, since Name looks the functions up in GetFunDef.
        DefineFunctions(engine.parser);
        CExpressionRewriter rewriter(text, resolve, engine.parser);
        if (std::optional<ExpressionError> error = rewriter.Run())
            return *error;
        expression.m_inputs = std::move(rewriter.Inputs());
        // The slots never move once bound: sized before the first binding.
        engine.slots.assign(expression.m_inputs.size(), 1.0);
        for (std::size_t i = 0; i < engine.slots.size(); ++i)
            engine.parser.DefineVar(InputVariable(i), &engine.slots[i]);
        try {
            engine.parser.SetExpr(rewriter.Rewritten());
            engine.parser.Eval();  // parses: the form's errors come here
        } catch (const mu::Parser::exception_type& error) {
            // A negative position points nowhere in the text and gets column 1.
            const std::size_t column =
                error.GetPos() < 0 ? 1 : rewriter.ColumnOf(static_cast<std::size_t>(error.GetPos()));
            return ExpressionError{column, ParserMessage(error, rewriter)};
        }
    } catch (const std::exception& error) {
        // Any other standard exception thrown while compiling becomes an error at column 1.
        return ExpressionError{1, error.what()};
    }
    return expression;
}

std::vector<double> CChannelExpression::Evaluate(const LogData& log)
{
    const std::size_t rows = log.RowCount();
    std::vector<std::vector<double>> worked;  // the column functions' results
    worked.reserve(m_inputs.size());
    std::vector<const double*> columns;
    // columns[i] points at input i's values: the log's own column for a plain value, else the
    // column computed into worked.
    for (const ExpressionInput& input : m_inputs) {
        // input.channel is the index the resolver gave at compile time, so the log must have the
        // channels the expression was compiled against.
        const std::vector<double>& values = log.channels[input.channel].values;
        switch (input.use) {
        // continue skips the push below, as the log's own column is already in place.
        case ChannelUse::Value: columns.push_back(values.data()); continue;
        case ChannelUse::Previous: worked.push_back(PreviousSamples(log, values)); break;
        case ChannelUse::Rate: worked.push_back(RatePerSecond(log, values)); break;
        case ChannelUse::Smooth: worked.push_back(CentredMean(log, values, input.samples)); break;
        }
        columns.push_back(worked.back().data());
    }
    // Rows start as NaN, so gap rows, and every row after a failure, stay without a value.
    std::vector<double> out(rows, NO_VALUE);
    std::vector<double>& slots = m_pEngine->slots;
    const mu::Parser& parser = m_pEngine->parser;
    try {
        // Every slot is loaded before the NaN check. A NaN in any input empties the row even where
        // the expression would not use it, as in a branch of if not taken.
        for (std::size_t row = 0; row < rows; ++row) {
            bool bGap = false;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                slots[i] = columns[i][row];
                bGap = bGap || std::isnan(slots[i]);
            }
            if (!bGap)
                out[row] = parser.Eval();
        }
    } catch (const mu::Parser::exception_type&) {
        // Checked when compiled; nothing left to fail but leave the rest empty.
    }
    return out;
}

ChannelResolver LogChannelResolver(const LogData& log)
{
    // Captures the log by reference: the resolver must not outlive it.
    return [&log](std::string_view name) { return FindLogChannel(log, name); };
}

std::optional<ExpressionError> CheckExpressionForm(std::string_view text)
{
    std::variant<CChannelExpression, ExpressionError> result =
        CChannelExpression::Compile(text, [](std::string_view) { return std::optional<std::size_t>(0); });
    if (const auto* pError = std::get_if<ExpressionError>(&result))
        return *pError;
    return std::nullopt;
}
