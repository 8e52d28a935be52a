// Checks a recorded log against the times its inputs were gone (see
// LiveLogCheck.h): no cut row, no value of an input written while it was
// gone. bench_live_truth writes both files; a run made by hand can be
// checked the same way. Exits 1 when the log fails, 2 on bad arguments.
//
//   bench_check_live_log LOG EVENTS [--require-recovery]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/LiveLogCheck.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_check_live_log LOG EVENTS [--require-recovery]\n");
        return 2;
    }
    bench::LiveLogCheckOptions options;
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
    std::vector<bench::InputEvent> events;
    std::string error;
    if (!bench::ReadInputEvents(argv[2], events, error)) {
        std::fprintf(stderr, "bench_check_live_log: %s\n", error.c_str());
        return 2;
    }
    const bench::LiveLogReport report = bench::CheckLiveLog(bytes, events, options);
    for (const std::string& remark : report.remarks)
        std::printf("  %s\n", remark.c_str());
    for (const std::string& failure : report.failures)
        std::printf("  FAIL %s\n", failure.c_str());
    std::printf("%s: %s\n", argv[1], report.bPassed ? "passed" : "FAILED");
    return report.bPassed ? 0 : 1;
}
