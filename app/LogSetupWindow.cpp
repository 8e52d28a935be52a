/*
 * Builds the Log Setup window by hand at dialog-unit positions, fills it from the selection it
 * edits, and keeps dependent controls in step. A protocol change refills the vehicle list, a
 * vehicle change updates the description, and the auxiliary checkbox or type refills the auxiliary
 * port list. Ports come from the injected lister, so tests can supply their own. Change handlers
 * are connected only after the first fill, which is run by hand. On OK the choices are checked,
 * copied into the selection and saved, while Cancel leaves the selection untouched.
 */
#include "app/LogSetupWindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "app/DialogUnits.h"
#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MessageBox.h"
#include "views/UiText.h"
#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "serial/PortList.h"
#include "views/ElidedComboBox.h"

namespace {

// The index that leaves a combo box with no current entry, and the value SelectedValue reports
// when nothing is selected.
constexpr int NO_ENTRY = -1;
// Preselected protocol when none is stored: "SSM OBD1", the one implemented.
constexpr int DEFAULT_PROTOCOL_POSITION = PROTOCOL_SSM_OBD1 - 1;
// Room an open port list leaves beside its longest entry.
constexpr int POPUP_TEXT_MARGIN_PX = 12;

// Recovers the vehicle pointer that OnProtocolChanged stored untyped under Qt::UserRole; a null
// item gives null.
const VehicleDef* VehicleOfItem(const QListWidgetItem* pItem)
{
    return pItem ? static_cast<const VehicleDef*>(pItem->data(Qt::UserRole).value<const void*>()) : nullptr;
}

}  // namespace

// Only the port list of the enumeration result is kept.
std::vector<SerialPortInfo> CLogSetupWindow::ListMachinePorts()
{
    return NumberAndListSerialPorts().ports;
}

// The window keeps a reference to the selection, so the selection must outlive it; controls exist
// before OnInitDialog fills them.
CLogSetupWindow::CLogSetupWindow(CLogSetupDlg& selection, QWidget* pOwner, PortLister lister)
    : QDialog(pOwner), m_selection(selection), m_listPorts(std::move(lister))
{
    setWindowTitle(QStringLiteral("Log Setup"));
    CreateControls();
    OnInitDialog();
}

void CLogSetupWindow::CreateControls()
{
    const CDialogUnits du(font());
    // Every geometry below is given in dialog units of this font, and the window cannot be
    // resized.
    setFixedSize(du.Size(305, 151));

    // Controls in tab order; the group boxes are only frames behind them.
    auto label = [&](const char* text, QRect r) {
        auto* p = new QLabel(QString::fromLatin1(text), this);
        p->setGeometry(r);
        return p;
    };
    auto combo = [&](const char* name, QRect r) {
        // A long entry (a port's device path) is elided in the box, whole in its tip.
        auto* p = new CElidedComboBox(this);
        p->setObjectName(QString::fromLatin1(name));
        // Only the width comes from the layout; the height is the box's own size hint.
        p->setGeometry(r.x(), r.y(), r.width(), p->sizeHint().height());
        return p;
    };
    label("Port", du.Rect(7, 9, 14, 8));
    m_pPortList = combo("portList", du.Rect(45, 7, 111, 14));
    label("Protocol", du.Rect(7, 25, 27, 8));
    m_pProtocolList = combo("protocolList", du.Rect(45, 23, 111, 14));
    label("Vehicle", du.Rect(7, 44, 23, 8));
    m_pVehicleList = new QListWidget(this);
    m_pVehicleList->setObjectName(QStringLiteral("vehicleList"));
    m_pVehicleList->setGeometry(du.Rect(45, 45, 111, 67));
    // Sorted by text, so rows do not follow database order; entries are identified by their stored
    // pointer, never by row.
    m_pVehicleList->setSortingEnabled(true);
    auto* pUnits = new QGroupBox(QStringLiteral("Units Display"), this);
    pUnits->setGeometry(du.Rect(171, 78, 127, 42));
    m_pMetric = new QRadioButton(QStringLiteral("&Metric"), this);
    m_pMetric->setObjectName(QStringLiteral("metric"));
    // The extra 30 pixels of width and 2 of height give the caption room beyond its dialog-unit
    // box.
    m_pMetric->setGeometry(du.Rect(183, 91, 35, 10).adjusted(0, 0, 30, 2));
    m_pImperial = new QRadioButton(QStringLiteral("Imperial"), this);
    m_pImperial->setObjectName(QStringLiteral("imperial"));
    m_pImperial->setGeometry(du.Rect(183, 104, 41, 10).adjusted(0, 0, 30, 2));
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setGeometry(du.Rect(192, 130, 50, 14));
    // Enter triggers OK, which runs the overridden accept and its checks.
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setGeometry(du.Rect(248, 130, 50, 14));
    auto* pAux = new QGroupBox(QStringLiteral("Auxiliary Logging"), this);
    pAux->setGeometry(du.Rect(171, 7, 127, 67));
    m_pAuxTypeList = combo("auxTypeList", du.Rect(208, 35, 80, 14));
    label("Port", du.Rect(183, 54, 14, 8));
    m_pAuxPortList = combo("auxPortList", du.Rect(208, 53, 80, 14));
    label("Type", du.Rect(183, 38, 17, 8));
    // Filled by OnVehicleChanged, which writes only when a vehicle is selected, so a cleared list
    // leaves the last description showing.
    m_pDescription = label("", du.Rect(45, 119, 111, 25));
    m_pDescription->setObjectName(QStringLiteral("description"));
    m_pDescription->setWordWrap(true);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pAuxEnable = new QCheckBox(QStringLiteral("Enable"), this);
    m_pAuxEnable->setObjectName(QStringLiteral("auxEnable"));
    m_pAuxEnable->setGeometry(du.Rect(183, 23, 105, 10).adjusted(0, 0, 0, 2));
    // Sent to the bottom of the stacking order so neither frame covers a control inside its area.
    pUnits->lower();
    pAux->lower();

    // accept is overridden, so OK validates before closing; Cancel goes straight to reject.
    connect(pOk, &QPushButton::clicked, this, &CLogSetupWindow::accept);
    connect(pCancel, &QPushButton::clicked, this, &CLogSetupWindow::reject);
}

void CLogSetupWindow::OnInitDialog()
{
    // Without an owner the window is centred on its screen's available area; with one, QDialog
    // places it.
    if (!parentWidget()) {
        if (const QScreen* pScreen = screen())
            move(pScreen->availableGeometry().center() - rect().center());
    }

    // true: with no stored port, the vehicle list proposes the most likely one.
    FillPortList(m_pPortList, m_selection.m_nComPort, true);

    // Entries start at ALDL C3, so a position is the protocol number minus 1; None is never
    // offered.
    for (int n = PROTOCOL_ALDL_C3; n < PROTOCOL_COUNT; ++n)
        m_pProtocolList->addItem(QString::fromLatin1(ProtocolName(n)));
    // A stored 0 preselects SSM OBD1 at position 3; stored protocol 2 gives position 1.
    m_pProtocolList->setCurrentIndex(m_selection.m_nProtocol == PROTOCOL_NONE ? DEFAULT_PROTOCOL_POSITION
                                                                               : m_selection.m_nProtocol - 1);

    m_pAuxEnable->setChecked(m_selection.m_nAuxProtocol != AUX_NONE);
    // In the list's sorted order.
    for (int nType : {AUX_MTS, AUX_ZT2})
        m_pAuxTypeList->addItem(QString::fromLatin1(AuxProtocolName(nType)), nType);
    // With AUX_NONE stored, findData gives -1 and no type is selected.
    m_pAuxTypeList->setCurrentIndex(m_pAuxTypeList->findData(m_selection.m_nAuxProtocol));

    (m_selection.m_bImperialUnits ? m_pImperial : m_pMetric)->setChecked(true);

    // Run by hand for the starting state, because the signals are connected only below and the
    // setCurrentIndex calls above reached no handler.
    OnProtocolChanged();
    OnAuxChanged();

    // Only what the user changes from here on runs the steps again.
    connect(m_pProtocolList, &QComboBox::currentIndexChanged, this, &CLogSetupWindow::OnProtocolChanged);
    connect(m_pVehicleList, &QListWidget::itemSelectionChanged, this, &CLogSetupWindow::OnVehicleChanged);
    connect(m_pAuxTypeList, &QComboBox::currentIndexChanged, this, &CLogSetupWindow::OnAuxChanged);
    // clicked, not toggled, so the setChecked call above never fires it.
    connect(m_pAuxEnable, &QCheckBox::clicked, this, &CLogSetupWindow::OnAuxChanged);
    m_pPortList->setFocus();
}

void CLogSetupWindow::FillPortList(QComboBox* pList, int nPort, bool bVehicle)
{
    // With no lister the list stays empty.
    const std::vector<SerialPortInfo> ports = m_listPorts ? m_listPorts() : std::vector<SerialPortInfo>{};
    for (const SerialPortInfo& port : ports) {
        // Port 3 gives "COM3 " followed by DescribePort's text; the bare number is kept as item
        // data.
        const QString text = QStringLiteral("COM%1 %2").arg(port.nPort).arg(QString::fromStdString(DescribePort(port)));
        pList->addItem(text, port.nPort);
        // The box elides long entries, so the full text goes in the tip.
        pList->setItemData(pList->count() - 1, text, Qt::ToolTipRole);
    }
    // Only the vehicle list guesses; the auxiliary list with 0 falls to its first entry below.
    if (nPort == 0 && bVehicle && !ports.empty())
        nPort = MostLikelyPort(ports);
    // A stored port no longer present makes findData return -1, so nothing is selected and OK then
    // asks for a port; 0 with an empty list also gives NO_ENTRY.
    pList->setCurrentIndex(nPort == 0 ? (pList->count() > 0 ? 0 : NO_ENTRY) : pList->findData(nPort));
    // The box keeps the layout's width; its open list shows every port's
    // whole description, however long the device path.
    int nWidest = 0;
    // Popup width is the widest text plus scroll bar, both frame edges and the margin: 200 px of
    // text, a 16 px bar and a 1 px frame give 200+16+2+12 = 230.
    const QFontMetrics metrics(pList->view()->font());
    for (int i = 0; i < pList->count(); ++i)
        nWidest = std::max(nWidest, metrics.horizontalAdvance(pList->itemText(i)));
    pList->view()->setMinimumWidth(nWidest + pList->view()->verticalScrollBar()->sizeHint().width() +
                                   2 * pList->view()->frameWidth() + POPUP_TEXT_MARGIN_PX);
}

int CLogSetupWindow::SelectedValue(const QComboBox* pList)
{
    // The value is the port or type number kept with the entry, not its row.
    return pList->currentIndex() < 0 ? NO_ENTRY : pList->currentData().toInt();
}

void CLogSetupWindow::OnProtocolChanged()
{
    // Undoes the position offset: position 3 gives protocol 4.
    const int nProtocol = m_pProtocolList->currentIndex() + 1;
    m_pVehicleList->clear();
    // With no database the list stays empty and OK refuses for want of a vehicle.
    if (!g_pDatabase)
        return;
    for (const VehicleDef& vehicle : g_pDatabase->vehicles) {
        if (vehicle.protocol != nProtocol)
            continue;
        // A vehicle from a definitions file says so, above all one that
        // takes the place of an embedded vehicle of the same name.
        QString text = QString::fromStdU16String(vehicle.name);
        if (!vehicle.source.empty())
            text += QString::fromLatin1(UiText::USER_VEHICLE_SUFFIX);
        auto* pItem = new QListWidgetItem(text);
        // The item keeps the address of the database entry itself, so accept hands that same
        // pointer to the selection; it stays valid only while the database does.
        pItem->setData(Qt::UserRole, QVariant::fromValue(static_cast<const void*>(&vehicle)));
        if (!vehicle.source.empty())
            pItem->setToolTip(QString::fromStdString(vehicle.source));
        m_pVehicleList->addItem(pItem);
        // Matched by address, so the stored vehicle is preselected only when it belongs to the
        // protocol just chosen.
        if (&vehicle == m_selection.m_pVehicle) {
            m_pVehicleList->setCurrentItem(pItem);
            // Called directly because during OnInitDialog the selection signal is not yet
            // connected; later the signal runs it as well, which only sets the same text again.
            OnVehicleChanged();
        }
    }
}

void CLogSetupWindow::OnVehicleChanged()
{
    const QList<QListWidgetItem*> selected = m_pVehicleList->selectedItems();
    // Only the first selected item counts.
    if (const VehicleDef* pVehicle = selected.isEmpty() ? nullptr : VehicleOfItem(selected.first()))
        m_pDescription->setText(QString::fromStdU16String(pVehicle->description));
}

void CLogSetupWindow::OnAuxChanged()
{
    // Rebuilt each time from a fresh enumeration, so a port that has gone never lingers.
    m_pAuxPortList->clear();
    const bool bEnabled = m_pAuxEnable->isChecked();
    // With no type selected this is -1, which matches neither input.
    const int nType = SelectedValue(m_pAuxTypeList);
    // Both inputs read a serial port: the chain's COM number selects it.
    if (bEnabled && (nType == AUX_ZT2 || nType == AUX_MTS))
        FillPortList(m_pAuxPortList, m_selection.m_nAuxPort, false);
    // While unchecked both controls are disabled and the port list stays empty.
    m_pAuxTypeList->setEnabled(bEnabled);
    m_pAuxPortList->setEnabled(bEnabled);
}

void CLogSetupWindow::accept()
{
    const QList<QListWidgetItem*> selected = m_pVehicleList->selectedItems();
    const VehicleDef* pVehicle = selected.isEmpty() ? nullptr : VehicleOfItem(selected.first());
    // Each failed check shows its message and returns, leaving the dialog open for correction.
    if (m_pPortList->currentIndex() < 0 || m_pProtocolList->currentIndex() < 0 || !pVehicle) {
        ShowMessageBox(this, QString::fromLatin1(UiText::SELECT_VEHICLE), QString());
        return;
    }
    // An enabled input without a port would only ever show zeros.
    if (m_pAuxEnable->isChecked() && (m_pAuxTypeList->currentIndex() < 0 || m_pAuxPortList->currentIndex() < 0)) {
        ShowMessageBox(this, QString::fromLatin1(UiText::SELECT_AUX_PORT), QString());
        return;
    }
    // The port number from the entry's data, not its row.
    m_selection.m_nComPort = SelectedValue(m_pPortList);
    m_selection.m_nProtocol = m_pProtocolList->currentIndex() + 1;
    m_selection.m_pVehicle = pVehicle;
    m_selection.m_bImperialUnits = m_pImperial->isChecked();
    // Unchecked records AUX_NONE whatever type is shown.
    m_selection.m_nAuxProtocol = m_pAuxEnable->isChecked() ? SelectedValue(m_pAuxTypeList) : AUX_NONE;
    // With the input off the port list is empty, so -1 is stored.
    m_selection.m_nAuxPort = SelectedValue(m_pAuxPortList);
    // Written before QDialog::accept, so when DoModal returns IDOK the settings store is already
    // updated.
    m_selection.SaveSettings();
    QDialog::accept();
}
