/*
 * Builds settings keys from definition texts, turning both kinds of slash into underscores.
 */
#include "live/VehicleSettingsKey.h"

QString SettingsKeyText(const DefString& text)
{
    QString key = QString::fromStdU16String(text);
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    key.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return key;
}

QString VehicleSettingsKey(const VehicleDef& vehicle)
{
    return SettingsKeyText(vehicle.manufacturer + u" " + vehicle.name);
}
