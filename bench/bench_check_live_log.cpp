// Checks a recorded log against the times its inputs were gone (see
// LiveLogCheck.h): no cut row, no value of an input written while it was
// gone. bench_live_truth writes both files; a run made by hand can be
// checked the same way. Exits 1 when the log fails, 2 on bad arguments.
//
//   bench_check_live_log LOG EVENTS [--require-recovery]
//   bench_check_live_log --smoke   (the check on a log of its own, see below)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bench/LiveLogCheck.h"
#include "bench/ReportRun.h"
#include "logfile/LogWriter.h"

namespace {

using namespace bench;

// The smoke run's log: ten seconds from 10:00 of engine speed and the
// wideband's AFR at ten rows a second, written as the program writes it; the
// wideband is gone from the third second to the fifth.
constexpr int SMOKE_ROWS = 100, SMOKE_ROW_MS = 100;
constexpr double SMOKE_START = 10 * 3600.0, SMOKE_GONE = SMOKE_START + 3.0, SMOKE_BACK = SMOKE_START + 5.0;

// With bFaulty, one row in that time (at the fourth second) still carries a
// wideband value.
constexpr int FAULTY_ROW = 40;
std::string SmokeLog(bool bFaulty)
{
    std::string bytes;
    CLogWriter writer([&bytes](std::string_view piece) {
        bytes += piece;
        return true;
    });
    writer.WriteHeader({{u"Engine Speed", u"rpm"}, {u"ZT-2 AFR", u"AFR"}});
    for (int row = 0; row < SMOKE_ROWS; ++row) {
        const int ms = row * SMOKE_ROW_MS;
        const double time = SMOKE_START + ms / 1000.0;
        writer.BeginRow({10, 0, ms / 1000, ms % 1000});
        writer.AddField(std::to_string(800 + 10 * row));
        const bool bGone = time >= SMOKE_GONE && time < SMOKE_BACK;
        writer.AddField(!bGone || (bFaulty && row == FAULTY_ROW) ? "14.7" : "");
    }
    writer.EndRow();
    writer.Flush();
    return bytes;
}

// Checks the check: the log above passes as written and fails with the
// wideband value written while it was gone.
int SmokeRun(CReportRun& report)
{
    const std::vector<InputEvent> events = {{SMOKE_GONE, LogInput::Wideband, false},
                                            {SMOKE_BACK, LogInput::Wideband, true}};
    const LiveLogReport clean = CheckLiveLog(SmokeLog(false), events, LiveLogCheckOptions{});
    const LiveLogReport faulty = CheckLiveLog(SmokeLog(true), events, LiveLogCheckOptions{});
    for (const std::string& remark : clean.remarks)
        std::printf("  %s\n", remark.c_str());
    for (const std::string& failure : faulty.failures)
        std::printf("  with a value written while gone: FAIL %s\n", failure.c_str());
    report.ExpectCounted("rows checked", static_cast<double>(clean.rows));
    report.ExpectDone("the clean log passed", clean.bPassed);
    report.ExpectDone("the log with a value written while gone failed", !faulty.bPassed);
    return report.ExitStatus();
}

}  // namespace

int main(int argc, char** argv)
{
    CReportRun report("bench_check_live_log", argc, argv);
    if (report.IsSmoke())
        return SmokeRun(report);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_check_live_log LOG EVENTS [--require-recovery] | --smoke\n");
        return 2;
    }
    LiveLogCheckOptions options;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--require-recovery") == 0) {
            options.bRequireRecovery = true;
        } else {
            std::fprintf(stderr, "bench_check_live_log: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench_check_live_log: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputEvent> events;
    std::string error;
    if (!ReadInputEvents(argv[2], events, error)) {
        std::fprintf(stderr, "bench_check_live_log: %s\n", error.c_str());
        return 2;
    }
    const LiveLogReport check = CheckLiveLog(bytes, events, options);
    for (const std::string& remark : check.remarks)
        std::printf("  %s\n", remark.c_str());
    for (const std::string& failure : check.failures)
        std::printf("  FAIL %s\n", failure.c_str());
    std::printf("%s: %s\n", argv[1], check.bPassed ? "passed" : "FAILED");
    return check.bPassed ? 0 : 1;
}
