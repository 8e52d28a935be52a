/*
 * Builds a modal Help dialog from a definitions database. It shows a flat list of vehicles with
 * each one's source, followed by greyed rows for file definitions that gave way, then either a
 * list of skipped files with line and reason or a label saying there are none, and last the
 * searched folders in order. Paths are shown with the home folder as ~ and with native separators,
 * while tooltips keep the full text. Nothing in the lists can be selected, and Close is the only
 * button.
 */
#include "app/VehicleDefinitionsDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "definitions/Definitions.h"
#include "views/UiText.h"

namespace {

// Room for a vehicle list of the embedded size and a few files without scrolling.
constexpr QSize DIALOG_SIZE_PX(860, 520);

QString Text(const char* text)
{
    return QString::fromLatin1(text);
}

// A path as the user knows it: the home folder as ~.
QString Shown(const std::string& path)
{
    const QString text = QString::fromStdString(path);
    const QString home = QDir::homePath() + QLatin1Char('/');
    // The home path gets a trailing slash first, so "/home/me/defs/a" becomes "~/defs/a" while
    // "/home/meta/a" is left whole.
    return QDir::toNativeSeparators(text.startsWith(home) ? QStringLiteral("~/") + text.mid(home.size()) : text);
}

QTreeWidget* MakeList(QWidget* pParent, const char* name, std::initializer_list<const char*> columns)
{
    auto* pList = new QTreeWidget(pParent);
    pList->setObjectName(QString::fromLatin1(name));
    // Flat rows without expand markers and without selection: the lists only report.
    pList->setRootIsDecorated(false);
    pList->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList headers;
    for (const char* column : columns)
        headers << Text(column);
    pList->setHeaderLabels(headers);
    return pList;
}

QString SourceText(const VehicleDef& vehicle, const DefinitionSources& sources)
{
    if (vehicle.source.empty())
        return Text(UiText::DEFINITIONS_EMBEDDED);
    const QString source = Text(UiText::DEFINITIONS_FILE_LINE).arg(Shown(vehicle.source)).arg(vehicle.sourceLine);
    for (const ReplacedVehicle& replaced : sources.replaced) {
        // The embedded entry this vehicle's file took the place of is found by its empty source,
        // the replacing file's path and the same manufacturer and name; only then does the text
        // say the file replaces it.
        if (replaced.source.empty() && replaced.replacedBy == vehicle.source &&
            replaced.manufacturer == vehicle.manufacturer && replaced.name == vehicle.name)
            return Text(UiText::DEFINITIONS_REPLACES_EMBEDDED).arg(source);
    }
    return source;
}

void FillVehicles(QTreeWidget* pList, const DefinitionDatabase& database)
{
    for (const VehicleDef& vehicle : database.vehicles) {
        auto* pItem = new QTreeWidgetItem(pList, {QString::fromStdU16String(vehicle.manufacturer),
                                                  QString::fromStdU16String(vehicle.name),
                                                  QString::fromLatin1(ProtocolName(vehicle.protocol)),
                                                  SourceText(vehicle, database.sources)});
        // The tooltip keeps the unshortened path that the column shows with ~ and a line number.
        pItem->setToolTip(3, QString::fromStdString(vehicle.source));
    }
    // Definitions of a folder that gave way to the user's own.
    for (const ReplacedVehicle& replaced : database.sources.replaced) {
        // Embedded entries that gave way are already told in their replacement's source text, so
        // only those from a file get a row of their own.
        if (replaced.source.empty())
            continue;
        auto* pItem = new QTreeWidgetItem(
            pList, {QString::fromStdU16String(replaced.manufacturer), QString::fromStdU16String(replaced.name),
                    QString(), Text(UiText::DEFINITIONS_NOT_USED).arg(Shown(replaced.source), Shown(replaced.replacedBy))});
        // Every cell takes the palette's disabled text colour, marking the definition as not used.
        for (int column = 0; column < pItem->columnCount(); ++column)
            pItem->setForeground(column, pList->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    for (int column = 0; column < pList->columnCount(); ++column)
        pList->resizeColumnToContents(column);
}

void FillSkipped(QTreeWidget* pList, const DefinitionSources& sources)
{
    for (const DefinitionFileProblem& problem : sources.skipped) {
        const QString reason = QString::fromStdString(problem.message);
        auto* pItem = new QTreeWidgetItem(
            pList, {Shown(problem.path), problem.line > 0 ? QString::number(problem.line) : QString(), reason});
        // The reason cell may be cut short, so its tooltip shows it in full.
        pItem->setToolTip(2, reason);
    }
    pList->resizeColumnToContents(0);
    pList->resizeColumnToContents(1);
}

}  // namespace

CVehicleDefinitionsDlg::CVehicleDefinitionsDlg(const DefinitionDatabase& database, QWidget* pOwner) : QDialog(pOwner)
{
    setWindowTitle(Text(UiText::DEFINITIONS_CAPTION));
    resize(DIALOG_SIZE_PX);
    auto* pLayout = new QVBoxLayout(this);

    pLayout->addWidget(new QLabel(Text(UiText::DEFINITIONS_VEHICLES), this));
    auto* pVehicles = MakeList(this, "vehicleSources",
                               {UiText::DEFINITIONS_COLUMN_MANUFACTURER, UiText::DEFINITIONS_COLUMN_VEHICLE,
                                UiText::DEFINITIONS_COLUMN_PROTOCOL, UiText::DEFINITIONS_COLUMN_SOURCE});
    FillVehicles(pVehicles, database);
    // The vehicle list takes three parts of the spare height to the skipped list's one.
    pLayout->addWidget(pVehicles, 3);

    pLayout->addWidget(new QLabel(Text(UiText::DEFINITIONS_SKIPPED_FILES), this));
    if (database.sources.skipped.empty()) {
        auto* pNone = new QLabel(Text(UiText::DEFINITIONS_NO_SKIPPED_FILES), this);
        pNone->setObjectName(QStringLiteral("noSkippedFiles"));
        pLayout->addWidget(pNone);
    } else {
        auto* pSkipped = MakeList(this, "skippedFiles",
                                  {UiText::DEFINITIONS_COLUMN_FILE, UiText::DEFINITIONS_COLUMN_LINE,
                                   UiText::DEFINITIONS_COLUMN_REASON});
        FillSkipped(pSkipped, database.sources);
        pLayout->addWidget(pSkipped, 1);
    }

    QStringList folders;
    for (const std::string& folder : database.sources.folders)
        folders << Shown(folder);
    if (!folders.isEmpty()) {
        auto* pFolders = new QLabel(Text(UiText::DEFINITIONS_FOLDERS).arg(folders.join(Text(UiText::DEFINITIONS_THEN))),
                                    this);
        pFolders->setObjectName(QStringLiteral("definitionFolders"));
        // Plain text so that no character in a folder name is read as markup; being selectable,
        // the paths can be copied.
        pFolders->setTextFormat(Qt::PlainText);
        pFolders->setWordWrap(true);
        pFolders->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pLayout->addWidget(pFolders);
    }

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, so the dialog ends through reject.
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

void ShowVehicleDefinitions(QWidget* pOwner)
{
    // Without a database, no dialog is shown.
    if (!g_pDatabase)
        return;
    CVehicleDefinitionsDlg dlg(*g_pDatabase, pOwner);
    dlg.exec();
}
