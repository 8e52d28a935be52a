// Settings values that the user's definitions files bring: where the chosen
// vehicle's definition came from, and the start-up notices the user has
// chosen not to see again. Beside SettingsKeys.h, in the same store.
#pragma once

namespace DefinitionSettingsKeys {

// In the selection's group ("Protocol"): the definitions file of the stored
// vehicle, empty (or missing, as stored before there were such files) for
// the embedded definitions.
inline constexpr const char* VEHICLE_SOURCE = "Vehicle Source";

// The reasons for skipped definitions files that the user asked not to be
// shown again, one text each.
inline constexpr const char* GROUP = "Definitions";
inline constexpr const char* DISMISSED_PROBLEMS = "Dismissed Problems";

}  // namespace DefinitionSettingsKeys
