/*
 * Reads the events file into InputEvent records, pairs each down with the up that ends it into
 * outages, then walks the log line by line. A names line with its units line starts a block and
 * marks which columns are the wideband's. Every other line is a row, checked for a valid time and
 * a full field count and then against each outage. Event and row times are unwrapped onto one day
 * line from the first time seen, so a run across midnight still compares in order. Failures and
 * remarks build up in the LiveLogReport, and only a header without its units stops the walk early.
 */
#include "bench/LiveLogCheck.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "logfile/LogData.h"
#include "logfile/RecordedLogFormat.h"

namespace bench {

namespace {

// A run is shorter than half a day: a time more than that before the first
// one is on the next day.
constexpr double HALF_DAY_SECONDS = SECONDS_PER_DAY / 2;
// Header names carry their quotes, so each prefix begins with one; a prefix matches only at the
// start of a name.
const char* const WIDEBAND_PREFIXES[] = {"\"ZT-2 ", "\"LC-1 ", "\"AUX-4 "};

// Always returns at least one field (an empty one for an empty line), so fields[0] can be read on
// any line. Each separator starts a new field, so "a,,b" has an empty middle field.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == LOG_FIELD_SEPARATOR)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// " 9:41:07.250" or "23:59:59.999" as seconds of the day; false otherwise.
bool ParseTime(const std::string& field, double& seconds)
{
    int h = 0, m = 0, s = 0, ms = 0;
    char end = 0;
    // The field must be exactly 12 characters and sscanf must fill exactly four values; a fifth
    // match by %c means something followed the milliseconds. %2d skips the leading space of a
    // one-digit hour.
    if (field.size() != 12 || std::sscanf(field.c_str(), "%2d:%2d:%2d.%3d%c", &h, &m, &s, &ms, &end) != 4)
        return false;
    if (h > 23 || m > 59 || s > 59)
        return false;
    // For example, "23:59:59.999" gives 86399.999 seconds.
    seconds = h * 3600.0 + m * 60.0 + s + ms / 1000.0;
    return true;
}

bool IsWidebandColumn(const std::string& name)
{
    for (const char* prefix : WIDEBAND_PREFIXES)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

const char* InputName(LogInput input)
{
    return input == LogInput::Ecu ? "ECU" : "wideband";
}

// One span while an input was gone, in seconds. up stays -1 when no up event closed it; rows then
// count as inside until the end of the log.
struct Outage {
    LogInput input;
    double down;
    double up;  // the end of the log when it never came back
    // rowsInside counts rows past the grace limit and before up. bRecovered is set when a value of
    // the input appears within recoverySeconds of up.
    long rowsInside = 0;
    bool bRecovered = false;
};

std::string Line(std::size_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

// Appends to events in file order without clearing them. The first malformed line stops the read
// with an error naming its line number, and the events read before it stay in the vector. Anything
// after the third field is ignored.
bool ReadInputEvents(const std::string& path, std::vector<InputEvent>& events, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        InputEvent event;
        std::string input, change;
        if (!(fields >> event.time >> input >> change) || (input != "ecu" && input != "wideband") ||
            (change != "down" && change != "up")) {
            error = path + ":" + std::to_string(number) + ": expected \"<seconds> <ecu|wideband> <down|up>\"";
            return false;
        }
        event.input = input == "ecu" ? LogInput::Ecu : LogInput::Wideband;
        event.bUp = change == "up";
        events.push_back(event);
    }
    return true;
}

LiveLogReport CheckLiveLog(const std::string& logBytes, const std::vector<InputEvent>& events,
                           const LiveLogCheckOptions& options)
{
    LiveLogReport report;
    // Every failure clears bPassed, but only the first 50 texts are kept.
    auto fail = [&](const std::string& text) {
        report.bPassed = false;
        if (report.failures.size() < 50)
            report.failures.push_back(text);
    };

    // Splits on LOG_LINE_BREAK. A log that ends with a line break gives a final empty line, which
    // the walk skips.
    std::vector<std::string> lines;
    {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = logBytes.find(LOG_LINE_BREAK, start);
            lines.push_back(logBytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + LOG_LINE_BREAK.size();
        }
    }

    // The outages, with their times on the rows' day.
    std::vector<Outage> outages;
    // A down always opens a new outage. An up closes the latest still-open outage of the same
    // input, and an up with nothing open is ignored.
    for (const InputEvent& event : events) {
        if (!event.bUp) {
            outages.push_back({event.input, event.time, -1.0});
            continue;
        }
        for (auto it = outages.rbegin(); it != outages.rend(); ++it) {
            if (it->input == event.input && it->up < 0) {
                it->up = event.time;
                break;
            }
        }
    }

    // Times on one line across a midnight, from the first event or row on.
    double firstTime = -1.0;
    // The first time seen fixes the line, and a later time more than half a day before it is taken
    // as the next day. For example, with firstTime 86000 (23:53:20), a row at 100 becomes 86500.
    auto unwrap = [&firstTime](double time) {
        if (firstTime < 0)
            firstTime = time;
        return time < firstTime - HALF_DAY_SECONDS ? time + SECONDS_PER_DAY : time;
    };
    // When there are events, the first one fixes the day line before any row is read; otherwise
    // the first whole row does.
    if (!events.empty())
        firstTime = events.front().time;
    for (Outage& outage : outages) {
        outage.down = unwrap(outage.down);
        if (outage.up >= 0)
            outage.up = unwrap(outage.up);
    }

    std::vector<bool> wideband;  // per column of the current block
    std::size_t columns = 0;
    bool bHaveHeader = false;
    double lastTime = -1.0;
    long widebandValues = 0, ecuValues = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t number = i + 1;
        if (line.empty())
            continue;
        std::vector<std::string> fields = Split(line);
        if (fields[0] == LOG_TIME_NAME) {
            // A names line must be followed by its units line; otherwise the block's columns are
            // unknown and the walk ends here.
            if (i + 1 >= lines.size() || Split(lines[i + 1])[0] != LOG_TIME_UNITS) {
                fail(Line(number, "a names line without its units line"));
                return report;
            }
            columns = fields.size() - 1;
            wideband.assign(columns, false);
            for (std::size_t c = 0; c < columns; ++c)
                wideband[c] = IsWidebandColumn(fields[c + 1]);
            bHaveHeader = true;
            ++report.blocks;
            ++i;  // the units line
            continue;
        }
        if (!bHaveHeader) {
            fail(Line(number, "a row before any header"));
            continue;
        }
        // Counted before the checks, so cut rows count among the rows too.
        ++report.rows;
        double time = 0.0;
        if (!ParseTime(fields[0], time)) {
            fail(Line(number, "\"" + fields[0].substr(0, 20) + "\" is not a time of day: a cut row"));
            continue;
        }
        // The time is checked first, so a row cut inside its time field reports that instead of a
        // field count.
        if (fields.size() != columns + 1) {
            fail(Line(number, std::to_string(fields.size() - 1) + " fields where the header has " +
                                  std::to_string(columns) + ": a cut row"));
            continue;
        }
        // Only whole rows move the day line and lastTime.
        time = unwrap(time);
        lastTime = time;

        bool bWideband = false, bEcu = false;
        for (std::size_t c = 0; c < columns; ++c) {
            // An empty field is what an absent input leaves; any other field marks its input as
            // present in this row.
            if (fields[c + 1].empty())
                continue;
            (wideband[c] ? bWideband : bEcu) = true;
            ++(wideband[c] ? widebandValues : ecuValues);
        }
        for (Outage& outage : outages) {
            const double down = outage.down;
            // An outage that never closed lasts to the end of the log.
            const double up = outage.up < 0 ? 1e12 : outage.up;
            const bool bWidebandOutage = outage.input == LogInput::Wideband;
            // The defaults give 0.6 s for the wideband and 0.1 s for the ECU. If the wideband went
            // at 100.0, a row at 100.5 is outside the outage, but a row at 100.7 with any wideband
            // field fails.
            const double limit =
                bWidebandOutage ? options.widebandLimitSeconds + options.clockSlackSeconds : options.clockSlackSeconds;
            const bool bValue = bWidebandOutage ? bWideband : bEcu;
            if (time > down + limit && time < up) {
                ++outage.rowsInside;
                if (bValue)
                    fail(Line(number, std::string("a ") + InputName(outage.input) + " value " +
                                          std::to_string(time - outage.down) + " s after it went"));
            }
            // A value in a row at up or within recoverySeconds after it marks recovery; rows
            // before up never do.
            if (outage.up >= 0 && time >= up && time <= up + options.recoverySeconds && bValue)
                outage.bRecovered = true;
        }
    }
    // The last line may be a row cut by the end of the file: checked above like
    // any other, which is what a file ending inside a row fails on.
    for (const Outage& outage : outages) {
        char text[200];
        // An outage still open is measured up to the time of the last whole row.
        std::snprintf(text, sizeof text, "%s gone %.1f s (from %.3f): %ld rows in that time, its fields %s",
                      InputName(outage.input), (outage.up < 0 ? lastTime : outage.up) - outage.down, outage.down,
                      outage.rowsInside, outage.rowsInside ? "checked" : "(no rows)");
        report.remarks.push_back(text);
        if (outage.up >= 0 && !outage.bRecovered) {
            const std::string what = std::string(InputName(outage.input)) + " gave no value within " +
                                     std::to_string(int(options.recoverySeconds)) + " s of coming back at " +
                                     std::to_string(outage.up);
            if (options.bRequireRecovery)
                fail(what);
            else
                report.remarks.push_back(what);
        }
    }
    report.remarks.push_back(std::to_string(report.rows) + " rows in " + std::to_string(report.blocks) +
                             " blocks; " + std::to_string(ecuValues) + " ECU and " + std::to_string(widebandValues) +
                             " wideband values");
    // An empty log fails even when there are no events.
    if (report.rows == 0)
        fail("the log holds no rows");
    return report;
}

}  // namespace bench
