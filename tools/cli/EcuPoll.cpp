/*
 * Polls the chosen ECU parameters and prints a tab-separated row each time the fastest of them
 * completes a sample, with alarm lines after the row and, when time or the user stops the poll,
 * one summary line per parameter. FindPollEntries resolves the names beforehand. RunEcuPoll builds
 * a CSSM1PollSchedule from the entries, lets a CSSM1PollFeeder keep reads queued and reports each
 * answer to it, and joins the bytes of each answer into a raw value per parameter. Each value
 * keeps its own sampling period and the time of its last sample, and a row shows only the values
 * that are still fresh under CFreshnessRule. Output is flushed at most every 100 ms unless an
 * alarm is waiting.
 */
#include "tools/cli/EcuPoll.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "definitions/Definitions.h"
#include "definitions/TextEncoding.h"
#include "live/FreshnessRule.h"
#include "protocols/Protocol.h"
#include "protocols/SSM1PollFeeder.h"
#include "tools/cli/Commands.h"
#include "tools/cli/EcuAlarms.h"

namespace {

using Clock = std::chrono::steady_clock;

// Scales raw with the parameter's own conversion in the chosen unit system, rounds to its
// decimals, and adds the unit label only when that system's label is not empty.
std::string ValueText(const ParameterDef& p, std::uint32_t raw, bool bImperial)
{
    std::string result = FormatDecimal(p.RawToValue(raw, bImperial), p.decimals);
    if (p.unit && !p.unit->Label(bImperial).empty())
        result += " " + ToUtf8(p.unit->Label(bImperial));
    return result;
}

// The state of one polled parameter over the whole run: partial and nBytes gather a multi-byte
// reading until ReadByteCount bytes are in, and then raw, bHave, at and samples record the
// finished sample.
struct PolledValue {
    const ParameterDef* pParameter = nullptr;
    std::uint32_t periodMs = 0;  // its own sampling period
    std::uint32_t partial = 0;  // bytes of a wider value so far, high first
    int nBytes = 0;
    std::uint32_t raw = 0;
    bool bHave = false;
    Clock::time_point at{};
    long samples = 0;
};

}  // namespace

bool FindPollEntries(const ModuleDef& module, const EcuPollOptions& options, std::vector<PollEntry>& entries,
                     std::string& error)
{
    // Names are resolved in the order given; text that cannot be converted from UTF-8 matches
    // nothing and is reported as unknown.
    for (const auto& [text, rate] : options.names) {
        const auto name = FromUtf8(text);
        const ParameterDef* found = nullptr;
        for (const ParameterDef& p : module.parameters)
            if (!found && name && p.name == *name)
                found = &p;
        if (!found) {
            error = "unknown parameter '" + text + "'";
            return false;
        }
        // Each parameter may appear once, because answers are matched back to their entry by the
        // parameter pointer.
        for (const PollEntry& e : entries)
            if (e.pParameter == found) {
                error = "parameter '" + text + "' is named twice";
                return false;
            }
        entries.push_back({found, rate});
    }
    if (entries.empty())
        error = "poll needs at least one parameter name";
    return !entries.empty();
}

std::string PollSummaryLine(const std::string& name, long samples, double seconds)
{
    char text[96];
    // Zero seconds gives a rate of 0 instead of a division by zero; 50 samples in 10.0 s print
    // "(5.0 per second)".
    std::snprintf(text, sizeof text, ": %ld samples in %.1f s (%.1f per second)", samples, seconds,
                  seconds > 0 ? samples / seconds : 0.0);
    return name + text;
}

int RunEcuPoll(CEcuSession& session, const std::vector<PollEntry>& entries, const EcuPollOptions& options,
               CPollAlarms& alarms, const std::atomic<bool>& stop)
{
    CSSM1PollSchedule schedule(entries);
    std::vector<PolledValue> values;
    // Index into values of the parameter whose completed samples drive the rows.
    std::size_t fastest = 0;
    for (const PollEntry& e : entries) {
        PolledValue v;
        v.pParameter = e.pParameter;
        const double period = schedule.SamplePeriodSeconds(e.pParameter);
        // The period is kept in whole milliseconds, the form in which the freshness rule takes it.
        v.periodMs = static_cast<std::uint32_t>(std::lround(period * 1000.0));
        // Among equals the last: its row then follows a whole cycle, as ever.
        if (period <= schedule.SamplePeriodSeconds(entries[fastest].pParameter))
            fastest = values.size();
        values.push_back(v);
    }

    const auto start = Clock::now();
    // A negative --seconds means no deadline; the end is then the clock's maximum, so now >= end
    // never holds.
    const auto end = options.seconds >= 0
                         ? start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds))
                         : Clock::time_point::max();
    CSSM1PollFeeder feeder(session.Protocol(), session.Handle(), schedule);
    // A read that cannot be queued gets no answer: said now, not after the
    // answer's time-out as if the ECU had stopped.
    const auto refused = [&feeder] {
        return ReportFailure("ecu", "could not ask for " + ToUtf8(feeder.RefusedParameter()->name) +
                                        ": the link's queue stayed busy");
    };
    // If the first reads cannot be queued, the poll ends at once and names the refused parameter.
    if (!feeder.Fill())
        return refused();
    long samples = 0, rows = 0;
    std::vector<std::string> alarmLines;  // printed after the next row
    constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(100);
    auto lastFlush = start;
    int status = EXIT_OK;
    // The summary closes a poll stopped by time or by the user; --cycles
    // prints its rows and nothing more, as ever.
    bool bSummary = false;
    // A negative options.rows means there is no limit on rows.
    while (options.rows < 0 || rows < options.rows) {
        const auto now = Clock::now();
        if (now >= end) {
            bSummary = true;
            break;
        }
        // The extra millisecond keeps the truncated count from ending the wait just before the
        // deadline. When less than the answer time-out is left, the wait is cut to the deadline,
        // so a silence then means the time is up, not that the ECU has gone quiet.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;
        const bool bTimed = left < CEcuSession::ANSWER_TIMEOUT_MS;
        Notification n;
        if (!session.Next(n, bTimed ? static_cast<int>(left) : CEcuSession::ANSWER_TIMEOUT_MS)) {
            // A wait without a notification ends with the summary when stop is set or the
            // shortened wait reached the deadline; only a full answer time-out counts as a
            // failure.
            bSummary = stop || bTimed;
            if (!bSummary)
                status = ReportFailure("ecu", "the ECU stopped answering");
            break;
        }
        if (n.message != WM_PROTOCOL_READ_PARAMETER)
            continue;
        // Each parameter answer is reported to the feeder; false means the next read could not be
        // queued.
        if (!feeder.Received()) {
            status = refused();
            break;
        }
        // lParam carries the ParameterDef pointer of the read; answers for parameters that are not
        // polled are ignored.
        const auto* p = reinterpret_cast<const ParameterDef*>(n.lParam);
        auto it = std::find_if(values.begin(), values.end(), [p](const PolledValue& v) { return v.pParameter == p; });
        if (it == values.end())
            continue;
        // Wider values arrive a byte at a time, high byte first.
        it->partial = it->partial << 8 | static_cast<std::uint32_t>(n.wParam);
        // Two bytes 0x12 then 0x34 build partial 0x1234; the value is complete only once
        // ReadByteCount bytes have come, and then the accumulator is reset for the next sample.
        if (++it->nBytes < p->ReadByteCount())
            continue;
        it->raw = it->partial;
        it->partial = 0;
        it->nBytes = 0;
        it->bHave = true;
        it->at = Clock::now();
        ++it->samples;
        ++samples;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(it->at - start).count();
        // Every completed sample, not only those that print a row, goes to the alarms with its
        // time in milliseconds since the start.
        for (std::string& alarm : alarms.OnValue(*p, p->RawToValue(it->raw, options.bImperial), ms))
            alarmLines.push_back(std::move(alarm));
        // Only a completed sample of the fastest parameter prints a row.
        if (static_cast<std::size_t>(it - values.begin()) != fastest)
            continue;

        std::string line;
        for (const PolledValue& v : values) {
            // Shown only while fresh, by the one rule of the window's.
            const auto ageMs = std::chrono::duration_cast<std::chrono::milliseconds>(it->at - v.at).count();
            const bool bFresh =
                v.bHave && CFreshnessRule::IsAgeFresh(ValueSource::EcuParameter, v.periodMs, ageMs);
            line += ToUtf8(v.pParameter->name) + "=" +
                    (bFresh ? ValueText(*v.pParameter, v.raw, options.bImperial) : std::string()) + "\t";
        }
        const double seconds = std::chrono::duration<double>(it->at - start).count();
        // The rate counts the completed samples of all parameters together per second since the
        // start.
        std::printf("%s%.1f samples/s\n", line.c_str(), seconds > 0 ? samples / seconds : 0.0);
        for (const std::string& alarm : alarmLines)
            std::printf("%s\n", alarm.c_str());
        // A reader at the other end of a pipe sees rows within a tenth of a
        // second and an alarm at once, without a write for every row.
        if (!alarmLines.empty() || it->at - lastFlush >= FLUSH_INTERVAL) {
            std::fflush(stdout);
            lastFlush = it->at;
        }
        alarmLines.clear();
        ++rows;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Without bSummary the loop runs over an empty vector, so a --cycles limit or a failure prints
    // no summary.
    for (const PolledValue& v : bSummary ? values : std::vector<PolledValue>())
        std::printf("%s\n", PollSummaryLine(ToUtf8(v.pParameter->name), v.samples, seconds).c_str());
    std::fflush(stdout);
    return status;
}
