// Texts that the trouble code, memory map and value editor views show to the
// user, kept in one place.
#pragma once

namespace ViewTexts {

inline constexpr const char* EDIT_BALLOON_TITLE = "Edit Parameter";
inline constexpr const char* INVALID_CHARACTER = "Invalid character.";
inline constexpr const char* ENTER_NEW_VALUE = "Enter new parameter value here.";

inline constexpr const char* ERRORS_READING = "Connected. Reading errors...";
inline constexpr const char* ERRORS_NOT_CONNECTED = "Not connected. Establish connection to read errors.";

inline constexpr const char* GRID_TITLE_X = "X Axis";
inline constexpr const char* GRID_TITLE_Y = "Y Axis";

}  // namespace ViewTexts
