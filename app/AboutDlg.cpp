/*
 * Builds the fixed-size About dialog, with every position given in dialog units so the layout
 * scales with the dialog's font. The version label is built by splitting the build's version text
 * into major and minor numbers and then formatting them. A group box frames the logo, the version
 * text and the link. It is lowered beneath the controls created before it. The link label opens
 * the maker's address in the desktop's browser. OK is the default button and has the focus.
 */
#include "app/AboutDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "app/DialogUnits.h"
#include "app/ToolBarIcons.h"

namespace {
const char* const MAKER_NAME = "Halvernik Tuning";
const char* const MAKER_URL = "https://www.halvernik.example/";
const char* const NOTICE_LINE = "Engine data logging and diagnostics";
}  // namespace

QString FormatVersionLine(unsigned nMajor, unsigned nMinor)
{
    // The minor number is zero-padded to three digits, and the empty last field leaves a trailing
    // blank. For example, 2 and 5 give the program name followed by "v2.005 ".
    return QString::asprintf("Vorneth Datalogger v%u.%03u %s", nMajor, nMinor, "");
}

void ParseProductVersion(const char* pszVersion, unsigned& nMajor, unsigned& nMinor)
{
    // Splits on dots, so "3.7.1" gives "3", "7" and "1", and any part past the second is ignored.
    // value() yields an empty string for a missing part, and toUShort() of that text gives 0. The
    // same happens for text that is not a number or is above 65535.
    const QStringList parts = QString::fromLatin1(pszVersion).split(QLatin1Char('.'));
    // Each part is one 16-bit half of the product version's high word.
    nMajor = parts.value(0).toUShort();
    nMinor = parts.value(1).toUShort();
}

CAboutDlg::CAboutDlg(QWidget* pOwner) : QDialog(pOwner)
{
    setWindowTitle(QStringLiteral("About"));
    const CDialogUnits du(font());
    // Fixed size, so the dialog units below are never stretched by a resize.
    setFixedSize(du.Size(129, 131));

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setGeometry(du.Rect(37, 110, 50, 14));
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);

    unsigned nMajor = 0, nMinor = 0;
    ParseProductVersion(VORNETH_VERSION, nMajor, nMinor);
    auto* pVersion = new QLabel(FormatVersionLine(nMajor, nMinor) + QStringLiteral("\n\n") +
                                    QString::fromLatin1(NOTICE_LINE),
                                this);
    pVersion->setObjectName(QStringLiteral("versionText"));
    pVersion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pVersion->setWordWrap(true);
    pVersion->setGeometry(du.Rect(23, 47, 78, 32));

    auto* pLogo = new QLabel(this);
    pLogo->setObjectName(QStringLiteral("logo"));
    pLogo->setAlignment(Qt::AlignCenter);
    pLogo->setPixmap(MakeAboutLogo());
    pLogo->setGeometry(du.Rect(7, 7, 115, 34));

    auto* pFrame = new QGroupBox(this);
    // The frame starts at the logo's corner and reaches down to just above the OK button. It is
    // created after the other children, which would put it on top of them, so lower() sends it
    // behind them.
    pFrame->setGeometry(du.Rect(7, 7, 115, 117));
    pFrame->lower();

    auto* pLink = new QLabel(this);
    pLink->setObjectName(QStringLiteral("makerLink"));
    pLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromLatin1(MAKER_URL),
                                                             QString::fromLatin1(MAKER_NAME)));
    pLink->setTextFormat(Qt::RichText);
    pLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this set, a click opens the address through the desktop's URL handler.
    pLink->setOpenExternalLinks(true);
    pLink->setAlignment(Qt::AlignCenter);
    pLink->setGeometry(du.Rect(30, 81, 66, 14));
    // Enter or Space at once presses OK.
    pOk->setFocus();
}
