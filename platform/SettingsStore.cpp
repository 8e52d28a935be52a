/*
 * Reads 32-bit numbers from the settings with a range check. At start-up, it moves a settings file
 * that QSettings cannot parse out of the way and returns a message about it.
 */
#include "platform/SettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QString>

#include <limits>

std::optional<std::int32_t> ReadStoredNumber(const QSettings& settings, const char* name)
{
    const QVariant stored = settings.value(QString::fromLatin1(name));
    bool bOk = false;
    // Wide first: a text conversion straight to int does not check the range.
    const qlonglong number = stored.isValid() ? stored.toLongLong(&bOk) : 0;
    // A missing value or one that does not convert fails bOk. A stored 4294967295 converts but
    // exceeds the range, so it also gives none instead of wrapping to -1.
    if (!bOk || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

QString SetAsideUnreadableSettings()
{
    QString path;
    {
        const QSettings settings(QString::fromLatin1(SETTINGS_ORGANIZATION), QString::fromLatin1(SETTINGS_APPLICATION));
        if (settings.status() != QSettings::FormatError)
            return QString();
        path = settings.fileName();
    }
    const QString broken = path + QStringLiteral(".broken");
    // QFile::rename fails when the target exists, so an older ".broken" file is removed first.
    QFile::remove(broken);
    if (!QFile::rename(path, broken))
        return QStringLiteral("The settings file could not be read and could not be moved aside (%1); the defaults "
                              "are used.")
            .arg(path);
    return QStringLiteral("The settings file could not be read; it was kept as %1 and the defaults are used.")
        .arg(broken);
}
