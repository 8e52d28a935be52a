/*
 * Covers the three steps of a CSV export. AskCsvExportPath proposes a cleaned file name in the
 * last export folder and records the folder that is chosen. WriteExportFile writes the bytes
 * through QSaveFile and returns the error text on failure. ShowExportFailure shows that text to
 * the user.
 */
#include "views/CsvExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include "platform/RecentFolders.h"

namespace {

// A map or channel name may hold characters a file name cannot.
QString FileNameOf(QString strName)
{
    // Each forbidden character and each control character becomes an underscore, so "Fuel: Main"
    // gives "Fuel_ Main". A name that is blank after this becomes "table".
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : strName)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return strName.trimmed().isEmpty() ? QStringLiteral("table") : strName.trimmed();
}

}  // namespace

QString AskCsvExportPath(QWidget* pParent, const QString& strName)
{
    QFileDialog dialog(pParent, QObject::tr("Export"), QDir(RecentFolder(FileKind::Export)).filePath(FileNameOf(strName) + ".csv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QObject::tr("Comma separated values (*.csv)"), QObject::tr("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered only when the user accepts the dialog.
    RememberFolderOf(FileKind::Export, path);
    return path;
}

std::optional<QString> WriteExportFile(const QString& path, const std::string& bytes)
{
    // Written beside the file and renamed over it once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        // The reason is read before cancelWriting, which drops the temporary file so the target
        // file is not replaced.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void ShowExportFailure(QWidget* pParent, const QString& path, const QString& reason)
{
    QMessageBox::warning(pParent, QObject::tr("Export"),
                         QObject::tr("Could not write %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
}
