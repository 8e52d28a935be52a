#include "logfile/TimeColumn.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "logfile/ColumnNames.h"
#include "logfile/LogText.h"

namespace {

// Integer times stepping by this much are milliseconds, not seconds: no
// engine log samples once in ten seconds or slower.
constexpr double MS_LEAST_STEP = 10.0;
constexpr double MS_MOST_STEP = 1000.0;

// Cells that are times for the most part. A column named as the time need not
// go forward: if it goes back, the reader says so at that line.
bool ReadsAsTime(const ColumnContent& c, bool named = false)
{
    const std::size_t parsed = std::max(c.numbers, c.clocks);
    return parsed >= 1 && parsed * 2 >= c.filled && (c.forward || named);
}

double StepInSeconds(const ColumnContent& c, LogTimeForm form)
{
    return form == LogTimeForm::Milliseconds ? c.finestStep / 1000.0 : c.finestStep;
}

LogTimeForm FormOf(const TimeColumnHeader& header, const ColumnContent& content)
{
    if (HoldsTimesOfDay(content))
        return LogTimeForm::TimeOfDay;
    if (auto form = TimeFormOfUnit(header.unit); form && *form != LogTimeForm::TimeOfDay)
        return *form;
    if (auto form = TimeFormOfName(header.name); form && *form != LogTimeForm::TimeOfDay)
        return *form;
    if (content.integers && content.medianStep >= MS_LEAST_STEP && content.medianStep <= MS_MOST_STEP)
        return LogTimeForm::Milliseconds;
    return LogTimeForm::Seconds;
}

}  // namespace

bool HoldsTimesOfDay(const ColumnContent& content)
{
    return content.clocks >= 1 && content.clocks >= content.numbers;
}

ColumnContent JudgeColumn(const std::vector<std::string>& cells, bool decimalComma)
{
    ColumnContent c;
    std::vector<double> numbers, clocks, steps;
    for (const std::string& cell : cells) {
        const std::string_view text = TrimBlanks(cell);
        if (text.empty())
            continue;
        ++c.filled;
        double value = 0.0;
        int decimals = 0;
        if (ParseNumber(text, decimalComma, value, decimals)) {
            ++c.numbers;
            numbers.push_back(value);
            c.integers = c.integers && decimals == 0 && value == std::floor(value);
            continue;
        }
        if (ParseTimeOfDay(text, value)) {
            ++c.clocks;
            clocks.push_back(value);
            continue;
        }
        const DateOrder order = DateOrderOf(text);
        std::int64_t day = 0;
        if (ParseDateTime(text, order, day, value)) {
            ++c.clocks;
            ++c.dated;
            // A slash date whose first number is above 12 is day first.
            if (c.dateOrder == DateOrder::None || order == DateOrder::DayMonthYear)
                c.dateOrder = order;
            clocks.push_back(static_cast<double>(day) * SECONDS_PER_DAY + value);
        }
    }
    const bool byClock = HoldsTimesOfDay(c);
    const std::vector<double>& series = byClock ? clocks : numbers;
    bool wrapped = false;
    for (std::size_t i = 1; i < series.size(); ++i) {
        const double step = series[i] - series[i - 1];
        if (step > 0) {
            c.increases = true;
            steps.push_back(step);
        } else if (step < 0) {
            // One midnight in a column of times of day without dates.
            if (byClock && c.dated == 0 && !wrapped && -step > SECONDS_PER_DAY / 2)
                wrapped = true;
            else
                c.forward = false;
        }
    }
    if (!steps.empty()) {
        c.finestStep = *std::min_element(steps.begin(), steps.end());
        auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        c.medianStep = *middle;
    }
    return c;
}

std::optional<TimeChoice> ChooseTimeColumns(const std::vector<TimeColumnHeader>& headers,
                                            const std::vector<ColumnContent>& contents)
{
    // Groups: one time name over several columns (STAMP, value, STAMP, value).
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t j = 0; j < headers.size(); ++j)
        if (TimeNameScore(headers[j].name) == 3 && ReadsAsTime(contents[j], true))
            byName[SplitNameAndUnit(headers[j].name).name].push_back(j);
    for (const auto& [name, columns] : byName) {
        if (columns.size() >= 2) {
            TimeChoice choice;
            choice.columns = columns;
            choice.form = FormOf(headers[columns[0]], contents[columns[0]]);
            choice.dateOrder = contents[columns[0]].dateOrder;
            return choice;
        }
    }
    const auto pick = [&](std::size_t j) {
        TimeChoice choice;
        choice.columns = {j};
        choice.form = FormOf(headers[j], contents[j]);
        choice.dateOrder = contents[j].dateOrder;
        return choice;
    };
    // A time word alone: the finest of them (the first on a tie).
    std::optional<std::size_t> finest;
    double finestStep = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < headers.size(); ++j) {
        if (TimeNameScore(headers[j].name) != 3 || !ReadsAsTime(contents[j], true))
            continue;
        const double step = contents[j].increases ? StepInSeconds(contents[j], FormOf(headers[j], contents[j]))
                                                  : std::numeric_limits<double>::max();
        if (!finest || step < finestStep)
            finest = j, finestStep = step;
    }
    if (finest)
        return pick(*finest);
    // A time word among others ("LogEntrySeconds"), then a column of times
    // of day, then a first column that counts up.
    for (std::size_t j = 0; j < headers.size(); ++j)
        if (TimeNameScore(headers[j].name) == 1 && ReadsAsTime(contents[j]))
            return pick(j);
    for (std::size_t j = 0; j < headers.size(); ++j)
        if (HoldsTimesOfDay(contents[j]) && ReadsAsTime(contents[j]))
            return pick(j);
    if (!contents.empty() && ReadsAsTime(contents[0]) && contents[0].increases)
        return pick(0);
    return std::nullopt;
}
