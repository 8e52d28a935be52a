// The per-user settings store that the program, its command-line companion
// and the serial port aliases share: QSettings(SETTINGS_ORGANIZATION,
// SETTINGS_APPLICATION), ~/.config/Halvernik/Vorneth.conf on Linux.
#pragma once

#include <cstdint>
#include <optional>

class QSettings;
class QString;

inline constexpr const char* SETTINGS_ORGANIZATION = "Halvernik";
inline constexpr const char* SETTINGS_APPLICATION = "Vorneth";

// A stored number of the settings' current group; none when it is missing or
// does not convert to a 32-bit integer (the registry's REG_DWORD).
std::optional<std::int32_t> ReadStoredNumber(const QSettings& settings, const char* name);

// A settings file that cannot be parsed is moved aside to "<file>.broken"
// (an older one of that name replaced), so that the defaults are used and
// the garbage is never written back over the user's file. Called at start,
// before anything opens the store. The message to show; empty when the
// file was read (or there is none).
QString SetAsideUnreadableSettings();
