#include "logfile/StretchJoin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logfile/LogAssembly.h"
#include "logfile/LogTimes.h"

namespace {

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

void ShiftLines(RowStretch& stretch, std::size_t by)
{
    if (stretch.fault && stretch.fault->line != 0)
        stretch.fault->line += by;
    for (LogHeaderFound& header : stretch.headers)
        header.line += by;
    if (stretch.skippedLines > 0)
        stretch.firstSkippedLine += by;
    if (stretch.binaryLine != 0)
        stretch.binaryLine += by;
    for (std::size_t& line : stretch.firstTimeLines)
        line += by;
    for (LogRun& run : stretch.runs) {
        for (std::size_t& line : run.firstLineWithFields)
            if (line != 0)
                line += by;
        if (run.timeWentBackLine != 0)
            run.timeWentBackLine += by;
    }
}

// Keeps the fault of the earliest line.
void Earliest(std::optional<LogReadError>& fault, std::optional<LogReadError> other)
{
    if (other && (!fault || other->line < fault->line))
        fault = std::move(other);
}

// Rows of the own format read before their header was known: those with
// more fields than the header has are left out and counted, as the stretch
// that knows its header skips them; the others get a column for each name.
void FitToHeader(LogRun& run, std::size_t columns, RowStretch& stretch)
{
    const std::size_t width = columns + 1;
    std::size_t kept = 0;
    for (std::size_t row = 0; row < run.rowFields.size(); ++row) {
        if (run.rowFields[row] > width)
            continue;
        run.times[kept] = run.times[row];
        for (auto& column : run.values)
            column[kept] = column[row];
        ++kept;
    }
    if (kept < run.rowFields.size()) {
        const std::size_t skipped = run.rowFields.size() - kept;
        run.times.resize(kept);
        for (auto& column : run.values)
            column.resize(kept);
        // The first line wider than the header names them.
        for (std::size_t fields = width + 1; fields < run.firstLineWithFields.size(); ++fields) {
            const std::size_t line = run.firstLineWithFields[fields];
            if (line != 0 && (stretch.skippedLines == 0 || line < stretch.firstSkippedLine)) {
                stretch.firstSkippedLine = line;
                stretch.firstSkippedReason =
                    "the row has " + std::to_string(fields) + " fields, its header " + std::to_string(width);
            }
        }
        stretch.skippedLines += skipped;
    }
    std::vector<std::uint16_t>().swap(run.rowFields);
    while (run.values.size() < columns) {
        run.values.emplace_back(run.RowCount(), NO_VALUE);
        run.decimals.push_back(0);
    }
    run.schema = RowSchema::TimeThenValues(columns);
}

// The file's last row when it was cut while written: its last field may be
// a part of a number, and goes; with its time the row goes.
bool CutLastRow(const LastLine& last, LogRun& run, const LogDialect& dialect)
{
    const RowSchema& schema = run.schema;
    if (!last.rowAdded || run.RowCount() == 0)
        return last.timeCut;
    if (last.fields >= schema.usedWidth && (!dialect.rowsEndWithBreak || last.terminated))
        return false;
    const std::size_t fields = std::min(last.fields, schema.fields.size());
    if (fields == 0)
        return true;
    const FieldRole role = schema.fields[fields - 1];
    // A line that ends with a separator after its last value was cut after
    // that value: nothing of it is lost.
    if (role.kind == FieldRole::Ignore && last.fields >= schema.usedWidth)
        return false;
    switch (role.kind) {
    case FieldRole::Ignore: break;
    case FieldRole::Value:
    case FieldRole::ClockValue: run.values[role.index].back() = NO_VALUE; break;
    case FieldRole::Time:
        if (role.index > 0) {
            run.groupTimes[role.index - 1].back() = NO_VALUE;
            break;
        }
        run.times.pop_back();
        for (auto& column : run.values)
            column.pop_back();
        for (auto& column : run.groupTimes)
            column.pop_back();
        break;
    }
    return true;
}

// Each segment begun where the time went back is moved to start where the
// one before ended, so that the log's times never decrease; the steps
// within it stay as written.
void RunOnAfterTimeBack(std::vector<AssemblyRun>& runs)
{
    double shift = 0.0;
    double lastTime = NO_VALUE;
    for (AssemblyRun& assembly : runs) {
        LogRun& run = *assembly.pRun;
        if (run.RowCount() == 0)
            continue;
        if (run.timeWentBackLine != 0 && !std::isnan(lastTime))
            shift = lastTime - run.times.front();
        if (shift != 0.0) {
            for (double& time : run.times)
                time += shift;
            for (auto& times : run.groupTimes)
                for (double& time : times)
                    time += shift;
        }
        lastTime = run.times.back();
    }
}

}  // namespace

LogReadResult JoinStretches(ReadPlan& plan, std::vector<RowStretch>& stretches)
{
    LogData& log = plan.log;
    std::size_t offset = plan.linesBefore;
    for (RowStretch& stretch : stretches) {
        ShiftLines(stretch, offset);
        offset += stretch.lines;
    }
    // Binary data ends the log: nothing after it is read.
    if (stretches.front().binaryLine != 0)
        stretches.resize(1);
    if (stretches.front().fault)
        return *stretches.front().fault;
    const bool countedTimes = plan.dialect.time.form != LogTimeForm::TimeOfDay;
    // Where two stretches meet, a time that goes back starts a segment too.
    if (stretches.size() == 2 && countedTimes) {
        const RowStretch& a = stretches[0];
        RowStretch& b = stretches[1];
        if (!a.lastTimes.empty() && !b.firstTimes.empty() && b.firstTimes[0] < a.lastTimes[0]) {
            const auto first = std::find_if(b.runs.begin(), b.runs.end(), [](const LogRun& r) { return r.RowCount() > 0; });
            if (first != b.runs.end() && first->timeWentBackLine == 0)
                first->timeWentBackLine = b.firstTimeLines[0];
        }
    }

    // The header of every run; a continued run is under the header in force
    // where the stretch before ended.
    std::optional<LogReadError> fault;
    std::vector<AssemblyRun> runs;
    AssemblyRun inForce;
    if (plan.pCsv)
        inForce = {nullptr, 0, plan.pCsv->headerLine, &plan.pCsv->columns};
    std::size_t nextHeaderId = 1;
    for (RowStretch& stretch : stretches) {
        Earliest(fault, stretch.fault);
        for (LogRun& run : stretch.runs) {
            if (run.header != LogRun::CONTINUED) {
                const LogHeaderFound& header = stretch.headers[run.header];
                inForce = {nullptr, nextHeaderId++, header.line, &header.columns};
            } else if (!inForce.pColumns) {
                if (run.RowCount() > 0)
                    Earliest(fault, LogReadError{stretch.firstTimeLines.empty() ? 0 : stretch.firstTimeLines[0],
                                                 plan.pBlocks->rowBeforeHeader});
                continue;
            } else if (!plan.pCsv) {
                FitToHeader(run, inForce.pColumns->size(), stretch);
            }
            // A run that begins where the time went back is a segment of
            // its own under the same header.
            if (run.timeWentBackLine != 0 && run.RowCount() > 0)
                inForce.headerId = nextHeaderId++;
            inForce.pRun = &run;
            inForce.timeWentBackLine = run.timeWentBackLine;
            runs.push_back(inForce);
        }
    }
    if (fault)
        return *fault;

    if (countedTimes)
        RunOnAfterTimeBack(runs);
    log.binaryLine = stretches.back().binaryLine;
    for (const RowStretch& stretch : stretches) {
        log.skippedLines += stretch.skippedLines;
        if (log.firstSkipped.empty() && stretch.skippedLines > 0)
            log.firstSkipped = "line " + std::to_string(stretch.firstSkippedLine) + ": " + stretch.firstSkippedReason;
        log.decimalComma = log.decimalComma || stretch.usedDecimalComma;
    }
    RowStretch& lastStretch = stretches.back();
    if (!lastStretch.runs.empty())
        log.lastRowCut = CutLastRow(lastStretch.last, lastStretch.runs.back(), plan.dialect);
    else
        log.lastRowCut = lastStretch.last.timeCut;

    std::vector<std::vector<double>> groupTimes;
    AssembleRuns(runs, log, groupTimes);
    if (log.times.empty()) {
        if (log.binaryLine != 0)
            return LogReadError{log.binaryLine, "binary data, not a text log"};
        if (log.skippedLines > 0)
            return LogReadError{0, "no row has a time that can be read (" + log.firstSkipped + ")"};
        if (plan.pCsv)
            return LogReadError{plan.pCsv->headerLine, "the header has no data rows after it"};
        const bool headers = std::any_of(stretches.begin(), stretches.end(),
                                         [](const RowStretch& s) { return !s.headers.empty(); });
        return LogReadError{0, headers ? "the log has headers but no data rows" : "the log holds no header"};
    }
    ContinueTimes(log.times, plan.dialect.time);
    for (auto& times : groupTimes)
        ContinueTimes(times, plan.dialect.time);
    log.typicalIntervalSeconds = MedianInterval(log.times);
    if (!groupTimes.empty())
        MergeGroupTimes(log, groupTimes, plan.pCsv->schema);
    return std::move(log);
}
