// Checks a log recorded while inputs came and went against what happened:
// every row whole (as many fields as its header, a time of day), and no value
// of an input written while that input was gone. The events say when each
// input went and came back, in local time of day as the rows carry it; the
// columns are the wideband's when they start with a wideband channel prefix
// ("ZT-2 ", "LC-1 ", "AUX-4 "), the ECU's otherwise.
//
// Events file, one per line: "<seconds of the day> <ecu|wideband> <down|up>";
// '#' starts a comment.
#pragma once

#include <string>
#include <vector>

namespace bench {

enum class LogInput { Ecu, Wideband };

struct InputEvent {
    double time = 0.0;  // seconds of the local day
    LogInput input = LogInput::Ecu;
    bool bUp = false;
};

struct LiveLogCheckOptions {
    // A wideband reading is stale after this; a row's wideband fields later
    // than this after the controller went must be empty.
    double widebandLimitSeconds = 0.5;
    // An ECU value is written as it arrives, so a row that began after the
    // ECU went carries none of its values; this allows for the clocks' reads.
    double clockSlackSeconds = 0.1;
    // How long an input may take to give values again once it is back; with
    // requireRecovery, one that does not is a failure, otherwise a remark.
    double recoverySeconds = 10.0;
    bool bRequireRecovery = false;
};

struct LiveLogReport {
    bool bPassed = true;
    std::vector<std::string> failures;  // each says which line and why
    std::vector<std::string> remarks;   // figures and what did not fail
    long rows = 0;
    long blocks = 0;
};

bool ReadInputEvents(const std::string& path, std::vector<InputEvent>& events, std::string& error);
LiveLogReport CheckLiveLog(const std::string& logBytes, const std::vector<InputEvent>& events,
                           const LiveLogCheckOptions& options);

}  // namespace bench
