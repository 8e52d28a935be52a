#include "platform/SettingsStore.h"

#include <QSettings>

#include <limits>

std::optional<std::int32_t> ReadStoredNumber(const QSettings& settings, const char* name)
{
    const QVariant stored = settings.value(QString::fromLatin1(name));
    bool bOk = false;
    // Wide first: a text conversion straight to int does not check the range.
    const qlonglong number = stored.isValid() ? stored.toLongLong(&bOk) : 0;
    if (!bOk || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}
