// Texts that the views (live data list and its log file, trouble codes,
// memory map, value editors) show to the user, kept in one place.
#pragma once

namespace ViewTexts {

inline constexpr const char* EDIT_BALLOON_TITLE = "Edit Parameter";
inline constexpr const char* INVALID_CHARACTER = "Invalid character.";
inline constexpr const char* ENTER_NEW_VALUE = "Enter new parameter value here.";

inline constexpr const char* ERRORS_READING = "Connected. Reading errors...";
inline constexpr const char* ERRORS_NOT_CONNECTED = "Not connected. Establish connection to read errors.";
inline constexpr const char* ERRORS_NONE_SET = "No trouble code is set.";

// Log file failures: %1 the file's path, %2 the system's reason, %3 rows.
inline constexpr const char* LOG_OPEN_FAILED = "Could not open the log file %1:\n%2.\n\nRecording is off.";
inline constexpr const char* LOG_WRITE_FAILED =
    "Recording stopped: the log file %1 could not be written:\n%2.\n\n%3 rows of this recording were kept.";
inline constexpr const char* LOG_WRITE_FAILED_ONE_ROW =
    "Recording stopped: the log file %1 could not be written:\n%2.\n\n1 row of this recording was kept.";

inline constexpr const char* GRID_TITLE_X = "X Axis";
inline constexpr const char* GRID_TITLE_Y = "Y Axis";

}  // namespace ViewTexts
