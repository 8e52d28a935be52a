// The folder each kind of file was last opened from or saved to, kept in the
// per-user settings store (group "Folders") across runs, so that the next
// file dialog of that kind starts there rather than in the home folder.
#pragma once

#include <QString>

enum class FileKind {
    Log,     // logs recorded and opened
    Export,  // tables exported as CSV
};

// The folder last used for the kind; the home folder when none is stored or
// the stored one is gone.
QString RecentFolder(FileKind kind);
// Remembers the folder of a file the user chose.
void RememberFolderOf(FileKind kind, const QString& filePath);
