// The per-user settings store that the program, its command-line companion
// and the serial port aliases share: QSettings(SETTINGS_ORGANIZATION,
// SETTINGS_APPLICATION), ~/.config/Halvernik/Vorneth.conf on Linux.
#pragma once

inline constexpr const char* SETTINGS_ORGANIZATION = "Halvernik";
inline constexpr const char* SETTINGS_APPLICATION = "Vorneth";
