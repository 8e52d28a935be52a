// The About box: the logo, the program's name with its version, and a link
// to the maker's web site.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pOwner = nullptr);
};

// "Vorneth Datalogger v%u.%03u %s" with an empty last field, so the line
// ends in a blank; the minor number always shows three digits.
QString FormatVersionLine(unsigned nMajor, unsigned nMinor);
// Major and minor number of a "major.minor[.patch]" version text; 0 where a
// part is missing.
void ParseProductVersion(const char* pszVersion, unsigned& nMajor, unsigned& nMinor);
