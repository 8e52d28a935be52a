/*
 * Reads and writes a parameter's user limits in QSettings under the limits group, keyed by vehicle
 * and parameter. The limits are stored as a list of four texts in LIMIT_ORDER, and reading and
 * writing share that order, so a position always means the same limit.
 */
#include "live/LimitStore.h"

#include <QSettings>
#include <QStringList>

#include "live/VehicleSettingsKey.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace {

// Member pointers in stored order; changing the order would read existing settings into the wrong
// limits.
constexpr std::optional<float> ValueLimits::*LIMIT_ORDER[] = {&ValueLimits::warnLow, &ValueLimits::warnHigh,
                                                               &ValueLimits::dangerLow, &ValueLimits::dangerHigh};

QString KeyOf(const VehicleDef& vehicle, const DefString& paramName)
{
    return VehicleSettingsKey(vehicle) + QLatin1Char('/') + SettingsKeyText(paramName);
}

}  // namespace

std::optional<ValueLimits> ReadUserLimits(const VehicleDef& vehicle, const DefString& paramName)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::LIMITS_GROUP));
    const QString key = KeyOf(vehicle, paramName);
    if (!settings.contains(key))
        return std::nullopt;
    const QStringList texts = settings.value(key).toStringList();
    ValueLimits limits;
    // Reads at most four texts. Missing texts, and texts that are no finite number (an empty one
    // included), leave their limit unset, so a stored list of empty texts still yields a set, just
    // one with no limits.
    for (qsizetype i = 0; i < texts.size() && i < qsizetype(std::size(LIMIT_ORDER)); ++i) {
        bool bOk = false;
        const float value = texts[i].toFloat(&bOk);
        if (bOk && std::isfinite(value))
            limits.*LIMIT_ORDER[i] = value;
    }
    return limits;
}

void WriteUserLimits(const VehicleDef& vehicle, const DefString& paramName, const std::optional<ValueLimits>& limits)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::LIMITS_GROUP));
    const QString key = KeyOf(vehicle, paramName);
    if (!limits) {
        settings.remove(key);
        return;
    }
    QStringList texts;
    for (auto member : LIMIT_ORDER) {
        const std::optional<float>& limit = *limits.*member;
        // Nine significant digits read back as the same float; an unset limit is stored as an
        // empty text.
        texts.push_back(limit ? QString::number(*limit, 'g', 9) : QString());
    }
    settings.setValue(key, texts);
}
