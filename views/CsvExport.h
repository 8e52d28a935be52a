// Saving a table as CSV from a view: the save dialog and the write, whole or
// not at all (a failed or interrupted write leaves the file as it was).
#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

// Asks where to save, suggesting strName (".csv" added) in the folder used
// last; an existing file is replaced only after asking. Empty when cancelled.
QString AskCsvExportPath(QWidget* pParent, const QString& strName);

// Writes bytes to the file at path; the reason when it could not.
std::optional<QString> WriteExportFile(const QString& path, const std::string& bytes);

// Tells the user why path could not be written.
void ShowExportFailure(QWidget* pParent, const QString& path, const QString& reason);
