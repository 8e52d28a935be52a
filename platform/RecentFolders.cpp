/*
 * Keeps one stored value per file kind, under "Folders/Log" or "Folders/Export", in a fresh
 * QSettings for each call.
 */
#include "platform/RecentFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/SettingsKeys.h"

namespace {

QString KeyOf(FileKind kind)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(SettingsKeys::FOLDERS_GROUP),
                                       QLatin1String(kind == FileKind::Log ? SettingsKeys::LOG_FOLDER
                                                                           : SettingsKeys::EXPORT_FOLDER));
}

}  // namespace

QString RecentFolder(FileKind kind)
{
    const QString folder = QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).value(KeyOf(kind)).toString();
    // A stored folder that is empty or no longer a directory falls back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RememberFolderOf(FileKind kind, const QString& filePath)
{
    // An empty path leaves the stored folder as it was.
    if (filePath.isEmpty())
        return;
    QSettings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION).setValue(KeyOf(kind), QFileInfo(filePath).absolutePath());
}
