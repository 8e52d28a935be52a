// Keys of the settings store for what is kept per vehicle (ticked rows,
// gauges, limits): "/" and "\" separate groups there, so a name must lose
// them to stay one key.
#pragma once

#include <QString>

#include "definitions/Definitions.h"

QString SettingsKeyText(const DefString& text);
// "Subaru Legacy SS"
QString VehicleSettingsKey(const VehicleDef& vehicle);
