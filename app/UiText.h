// Texts that the application shell shows to the user, in one place.
#pragma once

namespace UiText {

inline constexpr const char* APP_TITLE = "Vorneth";
// Carries its own spaces on both sides, so whatever it joins needs none.
inline constexpr const char* TITLE_SEPARATOR = " - ";

// Status bar.
inline constexpr const char* READY = "Ready";
// %1 marks where the count goes.
inline constexpr const char* ROWS_RECORDED_FMT = "%1 rows recorded";
// Seven digits in the same wording as the line above.
inline constexpr const char* ROWS_RECORDED_WIDEST = "0000000 rows recorded";
inline constexpr const char* NOT_RECORDING = "Not recording";
// A rate with three digits, one decimal and its unit.
inline constexpr const char* RATE_WIDEST = "100.0 Hz";
inline constexpr const char* CONNECTED = "Connected";
inline constexpr const char* DISCONNECTED = "Disconnected";

// Panes and the module tree.
inline constexpr const char* MODULES_PANE = "Modules";
inline constexpr const char* LOGGING_PANE = "Logging";
inline constexpr const char* ERROR_CODES = "Error Codes";
// Begins with its own separator, since it is appended after the module's name.
inline constexpr const char* MODULE_TOOLTIP_SUFFIX = " - Right-click to access commands";

// Message boxes.
inline constexpr const char* CONNECT_FAILED = "Could not connect to vehicle";
// Ends in a colon and a space so that the cause can follow on the same line.
inline constexpr const char* AUX_NOT_STARTED = "Wideband input not started: ";
inline constexpr const char* ESTABLISH_CONNECTION = "Establish connection first.";
inline constexpr const char* RESET_MEMORY_CAPTION = "Reset Memory";
inline constexpr const char* MEMORY_RESET_CAPTION = "Memory Reset";
inline constexpr const char* SELECT_VEHICLE = "Select a vehicle.";
inline constexpr const char* SELECT_AUX_PORT = "Select the type and the port of the auxiliary input, or disable it.";
// The blank line set by the two line breaks keeps the question apart from what it costs.
inline constexpr const char* RESET_MEMORY_CONFIRM =
    "Reset the learned memory of the ECU?\n\nWhat it has learned is lost; this cannot be undone.";
inline constexpr const char* CLEAR_ERRORS_CONFIRM =
    "Clear the trouble codes stored in the ECU?\n\nCleared codes cannot be read again.";
inline constexpr const char* CLEAR_ERRORS_CAPTION = "Clear Trouble Codes";

}  // namespace UiText
