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

// How the main window was left, in a group of its own: the chart pane 1
// shown, 0 hidden; the chart's time window in seconds.
inline constexpr const char* VIEW_GROUP = "View";
inline constexpr const char* CHART_PANE = "Chart Pane";
inline constexpr const char* CHART_WINDOW = "Chart Window";

// Longest texts read back, without the terminator the stored form carries.
inline constexpr int MANUFACTURER_MAX_CHARS = 31;
inline constexpr int VEHICLE_MAX_CHARS = 63;

}  // namespace SettingsKeys
