// Where the selection lives in the per-user settings store (SettingsStore.h),
// and its value names.
#pragma once

#include "platform/SettingsStore.h"

namespace SettingsKeys {

inline constexpr const char* GROUP = "Protocol";

inline constexpr const char* COM_PORT = "COM Port";
inline constexpr const char* PROTOCOL = "Protocol";
inline constexpr const char* IMPERIAL_UNITS = "Imperial Units";
inline constexpr const char* MANUFACTURER = "Manufacturer";
inline constexpr const char* VEHICLE = "Vehicle";
inline constexpr const char* AUX_PROTOCOL = "Auxiliary Protocol";
inline constexpr const char* AUX_PORT = "Auxiliary Port";
// The definitions file of the stored vehicle, empty (or missing, as stored
// before there were such files) for the embedded definitions.
inline constexpr const char* VEHICLE_SOURCE = "Vehicle Source";

// How the main window was left, in a group of its own: the chart pane 1
// shown, 0 hidden; the chart's time window in seconds.
inline constexpr const char* VIEW_GROUP = "View";
inline constexpr const char* CHART_PANE = "Chart Pane";
inline constexpr const char* CHART_WINDOW = "Chart Window";
// The dashboard pane 1 shown, 0 hidden.
inline constexpr const char* DASHBOARD_PANE = "Dashboard Pane";
// An alarm's tone and its spoken text: 1 on, 0 off (the default).
inline constexpr const char* ALARM_SOUND = "Alarm Sound";
inline constexpr const char* ALARM_SPEECH = "Alarm Speech";
// The memory map's cells coloured by value, 1 on, 0 off.
inline constexpr const char* MAP_COLOURS = "Map Colours";
// The memory map shown when the window was closed: "module/map" by name;
// empty when the bottom pane showed none.
inline constexpr const char* MAP_PANE = "Map Pane";

// The folder each kind of file was last chosen in, in a group of its own.
inline constexpr const char* FOLDERS_GROUP = "Folders";
inline constexpr const char* LOG_FOLDER = "Log";
inline constexpr const char* EXPORT_FOLDER = "Export";

// Where the main window was and how its panes were split, in a group of its
// own: the frame's position and size in pixels (of the normal window when it
// was maximized), 1 when it was maximized, and each splitter's first pane in
// percent of the room (the module tree's width, the list and chart's height,
// the list's width beside the chart).
inline constexpr const char* WINDOW_GROUP = "Window";
inline constexpr const char* WINDOW_LEFT = "Left";
inline constexpr const char* WINDOW_TOP = "Top";
inline constexpr const char* WINDOW_WIDTH = "Width";
inline constexpr const char* WINDOW_HEIGHT = "Height";
inline constexpr const char* WINDOW_MAXIMIZED = "Maximized";
inline constexpr const char* SPLIT_MODULES = "Modules Split";
inline constexpr const char* SPLIT_LOGGING = "Logging Split";
inline constexpr const char* SPLIT_CHART = "Chart Split";

// The ticked rows of the live data list, per vehicle: the key is the
// vehicle's manufacturer and name, the value the names of its ticked
// parameters and auxiliary channels.
inline constexpr const char* TICKED_GROUP = "Ticked";

// The user's own warning and danger limits, per vehicle and parameter
// (live/LimitStore.h), and the gauges of the dashboard per vehicle: the key
// is the vehicle's manufacturer and name, the value the names of its gauges.
inline constexpr const char* LIMITS_GROUP = "Limits";
inline constexpr const char* DASHBOARD_GROUP = "Dashboard";

// The reasons for skipped definitions files that the user asked not to be
// shown again at start-up, one text each, in a group of their own.
inline constexpr const char* DEFINITIONS_GROUP = "Definitions";
inline constexpr const char* DISMISSED_PROBLEMS = "Dismissed Problems";

// The user's library of computed channels, offered for every log that has
// the channels they use: an array of entries with a name, a unit, the
// decimals (-1: from the channels used) and the expression.
inline constexpr const char* COMPUTED_GROUP = "Computed Channels";
inline constexpr const char* COMPUTED_NAME = "Name";
inline constexpr const char* COMPUTED_UNIT = "Unit";
inline constexpr const char* COMPUTED_DECIMALS = "Decimals";
inline constexpr const char* COMPUTED_EXPRESSION = "Expression";

// Longest texts read back, without the terminator the stored form carries.
inline constexpr int MANUFACTURER_MAX_CHARS = 31;
inline constexpr int VEHICLE_MAX_CHARS = 63;

}  // namespace SettingsKeys
