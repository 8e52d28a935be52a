// The one rule by which a converted value becomes text: fixed-point with the
// parameter's number of decimals, rounded as printf rounds, with a point in
// every locale. The live data list, the log file and the memory map cells all
// show values this way.
#pragma once

#include <QString>

QString FormatValueText(float value, int decimals);

struct ValueSnapshot;

// A value as the live data list and the log show it: its number by the rule
// above, or, while its sensor gives no reading, what the sensor does instead
// ("Heating"); empty when it has neither (stale, or not read).
QString SnapshotText(const ValueSnapshot& snapshot, int decimals);
