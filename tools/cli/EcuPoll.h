// vorneth-cli ecu poll: the named parameters, each at its rate, a row per
// sample of the fastest and a summary per parameter at the end.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "protocols/SSM1PollSchedule.h"
#include "tools/cli/EcuSession.h"

struct ModuleDef;
class CPollAlarms;

struct EcuPollOptions {
    std::vector<std::pair<std::string, PollRate>> names;  // in the order given
    bool bImperial = false;
    long rows = -1;         // --cycles: rows to print; -1 unlimited
    double seconds = -1;    // --seconds: stop after; -1 never
};

// The parameters named, looked up before any port is opened.
bool FindPollEntries(const ModuleDef& module, const EcuPollOptions& options, std::vector<PollEntry>& entries,
                     std::string& error);

// Samples handed over together: about 0.14 s of a stream, one wake-up
// instead of eight.
inline constexpr int ECU_POLL_SAMPLE_BATCH = 8;

// Polls until the rows or seconds are done or stop is set, then prints the
// summary; the exit status. Every fresh sample is judged by the alarms, whose
// lines follow the next row.
int RunEcuPoll(CEcuSession& session, const std::vector<PollEntry>& entries, const EcuPollOptions& options,
               CPollAlarms& alarms, const std::atomic<bool>& stop);

// "NAME: N samples in T s (R per second)": T and R to one decimal.
std::string PollSummaryLine(const std::string& name, long samples, double seconds);
