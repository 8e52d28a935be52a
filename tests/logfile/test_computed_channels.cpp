// Computed channels: a table of expressions and the values they give on a
// small log of two segments with a gap, the errors with their columns, and
// channels added to a log.
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "logfile/ComputedChannel.h"
#include "tests/logfile/LogFixtures.h"

namespace {

using namespace LogFixtures;

// Rows where a channel has no value are expected as GAP. The comparisons below test these with
// std::isnan, because NaN never equals itself and EXPECT_EQ or EXPECT_NEAR could not match it.
constexpr double GAP = std::numeric_limits<double>::quiet_NaN();

// Two segments. The first: four rows half a second apart, Throttle Position
// missing on the third. The second, after a pause: two rows a quarter second
// apart.
LogData DriveLog()
{
    // The same header text goes into the log twice. The test asserts two segments, so the second
    // copy starts the second segment and resets prev, d and smooth.
    const std::string header = Block(
        {{u"AFR", u"AFR"}, {u"Engine Speed", u"RPM"}, {u"Throttle Position", u"%"}, {u"Coolant Temperature", u"C"}});
    // The empty Throttle Position cell on the third row is the gap the cases below trace. For d:
    // (2000 - 1000) / 0.5 s = 2000 in the first segment, and (1600 - 1500) / 0.25 s = 400 in the
    // second.
    return ParseOk(header + Row({10, 0, 0, 0}, {"14.7", "1000", "10", "60"}) +
                   Row({10, 0, 0, 500}, {"13.23", "2000", "20", "70"}) +
                   Row({10, 0, 1, 0}, {"11.76", "3000", "", "80"}) + Row({10, 0, 1, 500}, {"14.7", "4000", "30", "90"}) +
                   header + Row({10, 0, 10, 0}, {"16.17", "1500", "5", "95"}) +
                   Row({10, 0, 10, 250}, {"14.7", "1600", "7", "95"}));
}

// Compiles the text against this log's channel names and returns any compile error unchanged. Only
// a successful compile is evaluated, so each result holds either one error or the values for every
// row.
std::variant<std::vector<double>, ExpressionError> Evaluate(const LogData& log, const std::string& text)
{
    std::variant<CChannelExpression, ExpressionError> compiled =
        CChannelExpression::Compile(text, LogChannelResolver(log));
    if (auto* pError = std::get_if<ExpressionError>(&compiled))
        return *pError;
    return std::get<CChannelExpression>(compiled).Evaluate(log);
}

// Pairs an expression with the value it should give on each row of DriveLog, in row order across
// both segments.
struct ValueCase {
    const char* expression;
    std::vector<double> values;
};

TEST(ComputedChannels, ExpressionsGiveTheirValuesRowByRow)
{
    const LogData log = DriveLog();
    // The expected vectors below have six entries and rely on the split into two segments, so
    // these asserts stop the test before a changed fixture could make the case failures
    // misleading.
    ASSERT_EQ(log.RowCount(), 6u);
    ASSERT_EQ(log.segments.size(), 2u);
    // Worked values: lambda(AFR) divides by 14.7, so 13.23 gives 0.9; with 14.7 / 2 = 7.35 as the
    // ratio it gives 1.8. smooth(n=3) centres its window: row 0 sees only rows 0 and 1, (1000 +
    // 2000) / 2 = 1500. Gaps are left out of the mean: Throttle row 1 is (10 + 20) / 2 = 15.
    // smooth(n=2) averages a row with the one before: row 1 is 1500.
    const std::vector<ValueCase> cases = {
        {"\"Engine Speed\" / 1000", {1, 2, 3, 4, 1.5, 1.6}},
        {"\"Engine Speed (RPM)\" - 1000 * 2 ^ 0", {0, 1000, 2000, 3000, 500, 600}},
        {"lambda(AFR)", {1, 0.9, 0.8, 1, 1.1, 1}},
        {"lambda(AFR, 14.7 / 2)", {2, 1.8, 1.6, 2, 2.2, 2}},
        {"afr(lambda(AFR))", {14.7, 13.23, 11.76, 14.7, 16.17, 14.7}},
        {"afr(0.5, 9)", {4.5, 4.5, 4.5, 4.5, 4.5, 4.5}},
        // prev and d start afresh in every segment; a gap on either side stays one.
        {"prev(\"Engine Speed\")", {GAP, 1000, 2000, 3000, GAP, 1500}},
        {"prev(\"Throttle Position\")", {GAP, 10, 20, GAP, GAP, 5}},
        {"d(\"Engine Speed\")", {GAP, 2000, 2000, 2000, GAP, 400}},
        {"d(\"Throttle Position\")", {GAP, 20, GAP, GAP, GAP, 8}},
        // smooth: cut short at the segment's ends and at the gap.
        {"smooth(\"Engine Speed\", 3)", {1500, 2000, 3000, 3500, 1550, 1550}},
        {"smooth(\"Throttle Position\", 3)", {15, 15, GAP, 30, 6, 6}},
        {"smooth(\"Engine Speed\", 2)", {1000, 1500, 2500, 3500, 1500, 1550}},
        {"smooth(\"Engine Speed\", 1)", {1000, 2000, 3000, 4000, 1500, 1600}},
        {"\"Coolant Temperature\" >= 70 && \"Throttle Position\" < 25", {0, 1, GAP, 0, 1, 1}},
        {"\"Engine Speed\" > 3500 || AFR < 12", {0, 0, 1, 1, 0, 0}},
        {"!(\"Engine Speed\" > 2500)", {1, 1, 0, 0, 1, 1}},
        {"\"Engine Speed\" != 2000 && !0", {1, 0, 1, 1, 1, 1}},
        {"if(AFR < 14, 1, -1)", {-1, 1, 1, -1, -1, -1}},
        {"abs(1000 - \"Engine Speed\") + min(\"Coolant Temperature\", 75) - max(0, -1)",
         {60, 1070, 2075, 3075, 575, 675}},
        {"sqrt(\"Engine Speed\" * 4) - sqrt(\"Engine Speed\")",
         {std::sqrt(1000), std::sqrt(2000), std::sqrt(3000), std::sqrt(4000), std::sqrt(1500), std::sqrt(1600)}},
        {"log(exp(AFR))", {14.7, 13.23, 11.76, 14.7, 16.17, 14.7}},
        {"sqrt(4) + log(1) + exp(0) + 2e1", {23, 23, 23, 23, 23, 23}},
    };
    // SCOPED_TRACE tags each failure with the expression, so one loop can report many cases apart.
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto result = Evaluate(log, c.expression);
        if (const auto* pError = std::get_if<ExpressionError>(&result)) {
            // ADD_FAILURE and continue let the remaining expressions still run when one fails to
            // compile.
            ADD_FAILURE() << pError->Text();
            continue;
        }
        const std::vector<double>& values = std::get<std::vector<double>>(result);
        // This ASSERT leaves the whole test, not just this case, so a wrong row count skips every
        // later expression.
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t row = 0; row < values.size(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            // A gap in any operand makes the result a gap. In the && case on row 2, Coolant is 80
            // and passes, but Throttle is empty, so the result is GAP rather than 0 or 1.
            if (std::isnan(c.values[row]))
                EXPECT_TRUE(std::isnan(values[row])) << values[row];
            else
                EXPECT_NEAR(values[row], c.values[row], 1e-9);
        }
    }
}

// text is the whole of ExpressionError::Text(), including its leading 1-based column.
struct ErrorCase {
    const char* expression;
    const char* text;
};

TEST(ComputedChannels, ErrorsSayWhere)
{
    const LogData log = DriveLog();
    // Columns count characters from 1. In the first case the opening quote of "Engine Sped" is
    // character 13. "AFR +" and "(AFR" report one past their last character. In "1 + prev(AFR +
    // 1)", column 14 is the inner '+'. Both smooth cases report column 11, the character right
    // after AFR.
    const std::vector<ErrorCase> cases = {
        {"1000 / (1 + \"Engine Sped\")", "column 13: unknown channel \"Engine Sped\""},
        {"Engine Speed / 1000", "column 1: unknown channel \"Engine\""},
        {"d(\"Throttle\")", "column 3: unknown channel \"Throttle\""},
        {"\"Engine Speed", "column 1: the channel name has no closing '\"'"},
        {"AFR +", "column 6: the expression ends too early"},
        {"(AFR", "column 5: a closing \")\" is missing"},
        {"AFR AFR", "column 5: unexpected \"AFR\""},
        {"", "column 1: the expression is empty"},
        {"foo(AFR)", "column 1: unknown function \"foo\""},
        {"AFR = 14.7", "column 5: \"=\" assigns nothing here; compare with \"==\""},
        {"1 + prev(AFR + 1)", "column 14: prev takes one channel: prev(CHANNEL)"},
        {"d(2)", "column 3: d takes a channel: d(CHANNEL)"},
        {"smooth(AFR)", "column 11: smooth takes a whole number of samples above 0: smooth(CHANNEL, SAMPLES)"},
        {"smooth(AFR, 0)", "column 11: smooth takes a whole number of samples above 0: smooth(CHANNEL, SAMPLES)"},
        {"2 * lambda(AFR, 14.7, 1)",
         "column 5: lambda takes a value and, for fuels other than petrol, the stoichiometric ratio"},
        {"afr()", "column 1: afr takes a value and, for fuels other than petrol, the stoichiometric ratio"},
        {"if(AFR > 14, 1)", "column 15: too few arguments for \"if\""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto result = Evaluate(log, c.expression);
        // std::get below would throw on a value result, so the assert stops the case first.
        ASSERT_TRUE(std::holds_alternative<ExpressionError>(result));
        EXPECT_EQ(std::get<ExpressionError>(result).Text(), c.text);
    }
}

TEST(ComputedChannels, FormCheckTakesAnyNameForAChannel)
{
    // Form checking needs no log. Any quoted or bare name passes as a channel, even inside d, and
    // a well-formed expression yields no error.
    EXPECT_FALSE(CheckExpressionForm("\"Not In Any Log\" > 3 && abs(d(Whatever)) < 5"));
    const std::optional<ExpressionError> error = CheckExpressionForm("\"Coolant\" >= ");
    ASSERT_TRUE(error);
    // The text is 13 characters long with its trailing space, so "ends too early" points at column
    // 14, one past the end.
    EXPECT_EQ(error->Text(), "column 14: the expression ends too early");
}

TEST(ComputedChannels, AddedChannelsJoinTheLog)
{
    LogData log = DriveLog();
    const std::size_t recorded = log.channels.size();
    // An empty result means the channel was added. The fields are name, unit, optional decimals
    // and expression.
    ASSERT_FALSE(AddComputedChannel(log, {"Lambda", "", std::nullopt, "lambda(AFR)"}));
    // A later channel may use an earlier one; a unit and digits as given.
    ASSERT_FALSE(AddComputedChannel(log, {"Rich", "flag", 0, "Lambda < 0.95"}));
    ASSERT_EQ(log.channels.size(), recorded + 2);
    // Computed channels are appended after the recorded ones, so the first one lands at index
    // recorded.
    const LogChannel& lambda = log.channels[recorded];
    EXPECT_TRUE(lambda.IsComputed());
    EXPECT_FALSE(log.channels[0].IsComputed());
    EXPECT_EQ(lambda.expression, "lambda(AFR)");
    // With no decimals given, the channel gets COMPUTED_MIN_DECIMALS rather than the two digits
    // its source AFR has.
    EXPECT_EQ(lambda.decimals, COMPUTED_MIN_DECIMALS);  // AFR has two digits here
    EXPECT_EQ(lambda.values.size(), log.RowCount());
    EXPECT_EQ(log.channels[recorded + 1].unit, "flag");
    EXPECT_EQ(log.channels[recorded + 1].decimals, 0);
    // Lambda per row is 1, 0.9, 0.8, 1, 1.1, 1, and only 0.9 and 0.8 are below 0.95, which gives
    // 0, 1, 1, 0, 0, 0.
    EXPECT_EQ(log.channels[recorded + 1].values, (std::vector<double>{0, 1, 1, 0, 0, 0}));

    // A name taken, or a failing expression, leaves the log as it was.
    const std::optional<ExpressionError> taken = AddComputedChannel(log, {"AFR", "", std::nullopt, "1"});
    ASSERT_TRUE(taken);
    // This reads message rather than Text(), so only the wording is pinned, with no column.
    EXPECT_EQ(taken->message, "the log has a channel \"AFR\" already");
    EXPECT_TRUE(AddComputedChannel(log, {"Broken", "", std::nullopt, "AFR +"}));
    // Neither failed call added a channel.
    EXPECT_EQ(log.channels.size(), recorded + 2);
}

TEST(ComputedChannels, CommandLineDefinitions)
{
    struct Case {
        const char* text;
        const char* name;
        const char* unit;
        const char* expression;
    };
    for (const Case& c : std::vector<Case>{
             {"Lambda=lambda(AFR)", "Lambda", "", "lambda(AFR)"},
             {"Boost (kPa) = \"Manifold Pressure\" - 101.3", "Boost", "kPa", "\"Manifold Pressure\" - 101.3"},
             {"\"Warm\"=\"Coolant Temperature\" >= 70", "Warm", "", "\"Coolant Temperature\" >= 70"},
         }) {
        SCOPED_TRACE(c.text);
        // The text is split at its first '=', with spaces around it trimmed. A "(unit)" after the
        // name becomes the unit, and quotes around the name are removed. In the Warm case, the
        // ">=" in the expression stays whole.
        const std::optional<ComputedChannelDef> def = ParseComputedChannelText(c.text);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->name, c.name);
        EXPECT_EQ(def->unit, c.unit);
        EXPECT_EQ(def->expression, c.expression);
    }
    // Text with no '=', or with an empty name, gives no definition.
    EXPECT_FALSE(ParseComputedChannelText("lambda(AFR)"));
    EXPECT_FALSE(ParseComputedChannelText(" = AFR"));
}

}  // namespace
