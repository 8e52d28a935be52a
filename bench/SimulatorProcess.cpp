/*
 * Forks a paced simulator and links it to the parent through three pipes. The path pipe carries
 * the pseudo-terminal path once. Closing the control pipe ends the child's watch loop. The result
 * pipe carries a text record back: one N line of counters, a C line per command and an F line per
 * frame end. The parent parses that record into a SimRecord, and ReadReactionsMs and Percentile
 * reduce it to reaction times.
 */
#include "bench/SimulatorProcess.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

void RunSimulatorChild(int pathFd, int controlFd, int resultFd)
{
    CEcuSimulator sim(EcuSimulatorOptions{.paced = true, .comPort = 0, .commandLogSize = 1u << 20});
    // On failure nothing is written to the path pipe, so the parent reads end-of-file and
    // StartSimulatorProcess returns false.
    if (!sim.Start())
        _exit(1);
    // The newline is stripped again by the parent, which takes the last byte read as the
    // terminator.
    const std::string path = sim.SlavePath() + "\n";
    [[maybe_unused]] ssize_t n = write(pathFd, path.data(), path.size());
    close(pathFd);

    // A frame has ended when the bytes sent reach a whole number of frames;
    // a watch that woke late still records every frame it missed.
    std::vector<Ns> frameEnds;
    std::uint64_t lastBytes = 0;
    const auto interval = std::chrono::duration_cast<std::chrono::nanoseconds>(FRAME_WATCH_INTERVAL).count();
    const timespec wait{0, static_cast<long>(interval)};
    pollfd control{controlFd, POLLIN, 0};
    // ppoll returns 0 on each 100 µs timeout; closing the parent's end makes the control
    // descriptor readable (end-of-file), so the call returns nonzero and the loop ends.
    while (ppoll(&control, 1, &wait, nullptr) == 0) {
        const std::uint64_t bytes = sim.Counters().bytesSent;
        // Every frame completed since the last look gets the same end time; with lastBytes 6 and
        // bytes 15, frames 2, 3 and 4 are each pushed once.
        for (std::uint64_t frame = lastBytes / 3; frame < bytes / 3; ++frame)
            frameEnds.push_back(NowNs());
        lastBytes = bytes;
    }
    sim.Stop();

    std::string out;
    const EcuSimulatorCounters c = sim.Counters();
    char line[160];
    // The nine fields and their order must match the sscanf in StopSimulatorProcess.
    std::snprintf(line, sizeof line, "N %llu %llu %llu %llu %llu %llu %llu %llu %llu\n",
                  (unsigned long long)c.commands, (unsigned long long)c.reads, (unsigned long long)c.verifies,
                  (unsigned long long)c.writes, (unsigned long long)c.stops, (unsigned long long)c.probes,
                  (unsigned long long)c.frames, (unsigned long long)c.bytesSent, (unsigned long long)c.bytesReceived);
    out += line;
    for (const EcuCommandRecord& r : sim.CommandLog()) {
        std::snprintf(line, sizeof line, "C %u %u %u %u %lld %lld\n", r.command.bytes[0], r.command.bytes[1],
                      r.command.bytes[2], r.command.bytes[3],
                      (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(r.firstByteAt.time_since_epoch()).count(),
                      (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(r.receivedAt.time_since_epoch()).count());
        out += line;
    }
    for (Ns t : frameEnds) {
        std::snprintf(line, sizeof line, "F %lld\n", (long long)t);
        out += line;
    }
    // Loops because a single write to a pipe may take only part of a large record.
    for (std::size_t at = 0; at < out.size();) {
        const ssize_t written = write(resultFd, out.data() + at, out.size() - at);
        if (written <= 0)
            break;
        at += static_cast<std::size_t>(written);
    }
    // _exit keeps the child from returning into StartSimulatorProcess's parent-side code and from
    // running exit handlers on state copied from the parent.
    _exit(0);
}

}  // namespace

Ns NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds()
{
    rusage usage{};
    // RUSAGE_SELF counts only this process, so the simulator child's CPU is left out.
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool StartSimulatorProcess(SimProcess& sim)
{
    int pathPipe[2], controlPipe[2], resultPipe[2];
    if (pipe(pathPipe) != 0 || pipe(controlPipe) != 0 || pipe(resultPipe) != 0)
        return false;
    sim.pid = fork();
    if (sim.pid < 0)
        return false;
    if (sim.pid == 0) {
        close(pathPipe[0]);
        close(controlPipe[1]);
        close(resultPipe[0]);
        RunSimulatorChild(pathPipe[1], controlPipe[0], resultPipe[1]);
    }
    close(pathPipe[1]);
    close(controlPipe[0]);
    close(resultPipe[1]);
    sim.controlFd = controlPipe[1];
    sim.resultFd = resultPipe[0];
    char buffer[256] = {};
    // A single read is expected to get the whole path, since the child writes it in one write; n ≤
    // 1 means end-of-file, an error, or a bare newline.
    const ssize_t n = read(pathPipe[0], buffer, sizeof buffer - 1);
    close(pathPipe[0]);
    if (n <= 1)
        return false;
    sim.path.assign(buffer, static_cast<std::size_t>(n) - 1);
    return true;
}

SimRecord StopSimulatorProcess(SimProcess& sim)
{
    // Must come before draining the result pipe: until the child sees the close it keeps watching
    // and never writes, so the read would block.
    close(sim.controlFd);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(sim.resultFd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(sim.resultFd);
    int status = 0;
    // Reaped only after the pipe is drained, so a record larger than the pipe buffer cannot leave
    // both processes waiting on each other.
    waitpid(sim.pid, &status, 0);

    SimRecord record;
    std::size_t at = 0;
    while (at < text.size()) {
        // A final line with no newline runs to the end of the text; lines matching none of the
        // three forms are skipped.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        unsigned long long v[9];
        SimRecord::Command c{};
        long long t, first, received;
        if (std::sscanf(line.c_str(), "N %llu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7], &v[8]) == 9)
            record.counters = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
        else if (std::sscanf(line.c_str(), "C %u %u %u %u %lld %lld", &c.bytes[0], &c.bytes[1], &c.bytes[2],
                             &c.bytes[3], &first, &received) == 6) {
            c.firstByteAt = first;
            c.receivedAt = received;
            record.commands.push_back(c);
        }
        else if (std::sscanf(line.c_str(), "F %lld", &t) == 1)
            record.frameEnds.push_back(t);
    }
    return record;
}

std::vector<double> ReadReactionsMs(const SimRecord& sim, Ns from, Ns to)
{
    std::vector<double> reactions;
    for (const auto& c : sim.commands) {
        if (c.firstByteAt < from || c.firstByteAt >= to || c.bytes[0] != 0x78)
            continue;
        // frameEnds is sorted because it was pushed in time order. The element before the bound is
        // the last frame end at or before firstByteAt + 1 ms. With an end at 5,000,000 ns and a
        // first byte at 8,000,000 ns, the reaction is 3.0 ms.
        const auto after = std::upper_bound(sim.frameEnds.begin(), sim.frameEnds.end(), c.firstByteAt + WATCH_LAG_NS);
        // Commands before the first recorded frame end are skipped. A frame end recorded up to the
        // lag after the first byte gives a negative difference, which is clamped to 0.
        if (after != sim.frameEnds.begin())
            reactions.push_back(std::max(0.0, static_cast<double>(c.firstByteAt - *std::prev(after)) / 1e6));
    }
    return reactions;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: for 5 values, 0.5 gives index 2 and 0.9 gives 3.6 + 0.5,
    // truncated to 4; the min guards a fraction above 1.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace bench
