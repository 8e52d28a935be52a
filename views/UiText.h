// Texts that the application shell and the views show to the user, in one place.
#pragma once

namespace UiText {

inline constexpr const char* APP_TITLE = "Vorneth";
inline constexpr const char* TITLE_SEPARATOR = " - ";

// Status bar.
inline constexpr const char* READY = "Ready";
inline constexpr const char* ROWS_RECORDED_FMT = "%1 rows recorded";
inline constexpr const char* ROWS_RECORDED_WIDEST = "0000000 rows recorded";
inline constexpr const char* NOT_RECORDING = "Not recording";
inline constexpr const char* RATE_WIDEST = "100.0 Hz";
// The rate while none is known (no cycle completed, polling stopped, the
// link gone): an en dash, in UTF-8.
inline constexpr const char* RATE_UNKNOWN = "\xE2\x80\x93";
inline constexpr const char* CONNECTED = "Connected";
inline constexpr const char* DISCONNECTED = "Disconnected";
// The link's adapter went away; the program waits for it to come back.
inline constexpr const char* ADAPTER_UNPLUGGED = "Adapter unplugged";
// The port is open and the link wanted, but no frame comes.
inline constexpr const char* ECU_NOT_ANSWERING = "ECU not answering";
// The COM number names no device that may be opened now: %1 the number.
inline constexpr const char* WAITING_FOR_PORT_FMT = "Waiting for COM%1";
inline constexpr const char* LINK_STATE_WIDEST = "Waiting for COM255";
// The port opened but the ECU has not answered: %1 the COM number.
inline constexpr const char* NO_ANSWER_FMT = "No answer from the ECU on COM%1";
// The wideband input's pane.
inline constexpr const char* WIDEBAND_LIVE = "Wideband: live";
inline constexpr const char* WIDEBAND_NO_DATA = "Wideband: no data";
inline constexpr const char* WIDEBAND_UNPLUGGED = "Wideband: unplugged";
inline constexpr const char* WIDEBAND_OFF = "Wideband: off";
// The controller's own state word in place of "live": %1 "Heating", "Err 3".
inline constexpr const char* WIDEBAND_STATE_FMT = "Wideband: %1";
inline constexpr const char* WIDEBAND_WIDEST = "Wideband: unplugged";

// Panes and the module tree.
inline constexpr const char* MODULES_PANE = "Modules";
inline constexpr const char* LOGGING_PANE = "Logging";
inline constexpr const char* CHART_PANE = "Chart";
inline constexpr const char* ERROR_CODES = "Error Codes";
inline constexpr const char* MODULE_TOOLTIP_SUFFIX = " - Right-click to access commands";

// Message boxes.
inline constexpr const char* CONNECT_FAILED = "Could not connect to vehicle";
inline constexpr const char* AUX_NOT_STARTED = "Wideband input not started: ";
inline constexpr const char* ESTABLISH_CONNECTION = "Establish connection first.";
inline constexpr const char* RESET_MEMORY_CAPTION = "Reset Memory";
inline constexpr const char* MEMORY_RESET_CAPTION = "Memory Reset";
inline constexpr const char* SELECT_VEHICLE = "Select a vehicle.";
// In the empty live data list while no vehicle is chosen.
inline constexpr const char* CHOOSE_SETUP_HINT = "Choose Scan > Setup to pick the port and vehicle";
inline constexpr const char* SELECT_AUX_PORT = "Select the type and the port of the auxiliary input, or disable it.";
inline constexpr const char* RESET_MEMORY_CONFIRM =
    "Reset the learned memory of the ECU?\n\nWhat it has learned is lost; this cannot be undone.";
inline constexpr const char* CLEAR_ERRORS_CONFIRM =
    "Clear the trouble codes stored in the ECU?\n\nCleared codes cannot be read again.";
inline constexpr const char* CLEAR_ERRORS_CAPTION = "Clear Trouble Codes";
// Log Setup chose another port or vehicle while the link ran.
inline constexpr const char* RECONNECT_NEW_SETTINGS = "Reconnect with the new settings?";
inline constexpr const char* LOG_SETUP_CAPTION = "Log Setup";
inline constexpr const char* STOP_RECORDING_AND_EXIT = "Stop recording and exit?";

// Live data list.
inline constexpr const char* COLUMN_PARAMETER = "Parameter";
inline constexpr const char* COLUMN_VALUE = "Value";
inline constexpr const char* COLUMN_UNITS = "Units";
inline constexpr const char* WRITEABLE_SUFFIX = " (Writeable)";
// The tip of an emptied Value cell: %1 seconds since its last value came.
inline constexpr const char* VALUE_AGE_FMT = "No fresh value: the last came %1 s ago.";

// Value editor.
inline constexpr const char* EDIT_BALLOON_TITLE = "Edit Parameter";
inline constexpr const char* INVALID_CHARACTER = "Invalid character.";
inline constexpr const char* ENTER_NEW_VALUE = "Enter new parameter value here.";
// A typed value the control unit cannot hold, and one it holds only rounded:
// %1 and %2 the lowest and highest values, %1 the value Enter writes.
inline constexpr const char* VALUE_RANGE_FMT = "Enter a value from %1 to %2.";
// The protocol did not take the write (its queue stayed busy, or the ECU
// cannot be written so): nothing was sent.
inline constexpr const char* WRITE_REFUSED = "The value could not be sent to the ECU. Nothing was written; try again.";
inline constexpr const char* VALUE_ROUNDED_FMT = "Enter writes %1, the nearest value the ECU can hold.";

// Trouble code view.
inline constexpr const char* ERRORS_READING = "Connected. Reading errors...";
inline constexpr const char* ERRORS_NOT_CONNECTED = "Not connected. Establish connection to read errors.";
inline constexpr const char* ERRORS_NONE_SET = "No trouble code is set.";

// Log file failures: %1 the file's path, %2 the system's reason, %3 rows.
inline constexpr const char* LOG_OPEN_FAILED = "Could not open the log file %1:\n%2.\n\nRecording is off.";
inline constexpr const char* LOG_WRITE_FAILED =
    "Recording stopped: the log file %1 could not be written:\n%2.\n\n%3 rows of this recording were kept.";
inline constexpr const char* LOG_WRITE_FAILED_ONE_ROW =
    "Recording stopped: the log file %1 could not be written:\n%2.\n\n1 row of this recording was kept.";
// The failed piece could not be taken off again: %1 the system's reason.
inline constexpr const char* LOG_CUT_FAILED = "\n\nThe unfinished last row could not be removed:\n%1.";
// %1 the file's path, %2 its rows of this recording.
inline constexpr const char* LOG_FILE_GONE =
    "The log file %1 was deleted or moved while recording; %2 rows were written to it. Recording is off.";
inline constexpr const char* LOG_FILE_GONE_ONE_ROW =
    "The log file %1 was deleted or moved while recording; 1 row was written to it. Recording is off.";

// Vehicles from the user's definitions files.
inline constexpr const char* USER_VEHICLE_SUFFIX = " (user)";
inline constexpr const char* DEFINITIONS_CAPTION = "Vehicle Definitions";
inline constexpr const char* DEFINITIONS_SKIPPED = "These vehicle definition files were not loaded:";
inline constexpr const char* DEFINITIONS_SKIPPED_HINT =
    "The other vehicles are available. Help > Vehicle Definitions lists every vehicle and where it comes from; "
    "vorneth-cli defs check FILE checks a file after a change.";
inline constexpr const char* DEFINITIONS_DO_NOT_SHOW = "Do not show again for these files";
inline constexpr const char* DEFINITIONS_VEHICLES = "Vehicles";
inline constexpr const char* DEFINITIONS_SKIPPED_FILES = "Skipped files";
inline constexpr const char* DEFINITIONS_NO_SKIPPED_FILES = "Every definitions file was read.";
inline constexpr const char* DEFINITIONS_FOLDERS = "Definitions files are read from %1.";
inline constexpr const char* DEFINITIONS_THEN = ", then from ";
inline constexpr const char* DEFINITIONS_FILE_LINE = "%1 line %2";
inline constexpr const char* DEFINITIONS_COLUMN_MANUFACTURER = "Manufacturer";
inline constexpr const char* DEFINITIONS_COLUMN_VEHICLE = "Vehicle";
inline constexpr const char* DEFINITIONS_COLUMN_PROTOCOL = "Protocol";
inline constexpr const char* DEFINITIONS_COLUMN_SOURCE = "Source";
inline constexpr const char* DEFINITIONS_COLUMN_FILE = "File";
inline constexpr const char* DEFINITIONS_COLUMN_LINE = "Line";
inline constexpr const char* DEFINITIONS_COLUMN_REASON = "Reason";
inline constexpr const char* DEFINITIONS_EMBEDDED = "embedded";
// %1 the file whose definition is used instead.
inline constexpr const char* DEFINITIONS_REPLACES_EMBEDDED = "%1 (replaces the embedded one)";
inline constexpr const char* DEFINITIONS_NOT_USED = "%1 (not used: %2 takes precedence)";

// Memory map grid.
inline constexpr const char* GRID_TITLE_X = "X Axis";
inline constexpr const char* GRID_TITLE_Y = "Y Axis";

}  // namespace UiText
