// The Log Setup dialog window: shown by CLogSetupDlg::DoModal, it starts
// from the selection it is given and writes it back only on OK.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "serial/PortList.h"

class CLogSetupDlg;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

class CLogSetupWindow : public QDialog {
    Q_OBJECT
public:
    // The machine's serial ports; tests hand the window a list of their own.
    using PortLister = std::function<std::vector<SerialPortInfo>()>;
    static std::vector<SerialPortInfo> ListMachinePorts();

    CLogSetupWindow(CLogSetupDlg& selection, QWidget* pOwner, PortLister lister = ListMachinePorts);

    void accept() override;

private:
    void CreateControls();
    void OnInitDialog();
    void OnProtocolChanged();
    void OnVehicleChanged();
    void OnAuxChanged();
    // Fills a port list from the enumeration and preselects nPort; with 0,
    // the vehicle's list proposes the most likely port, the auxiliary one
    // its first entry.
    void FillPortList(QComboBox* pList, int nPort, bool bVehicle);
    // The value kept with the selected entry, -1 when none is selected.
    static int SelectedValue(const QComboBox* pList);

    CLogSetupDlg& m_selection;
    PortLister m_listPorts;
    QComboBox* m_pPortList = nullptr;
    QComboBox* m_pProtocolList = nullptr;
    QListWidget* m_pVehicleList = nullptr;
    QRadioButton* m_pMetric = nullptr;
    QRadioButton* m_pImperial = nullptr;
    QComboBox* m_pAuxTypeList = nullptr;
    QComboBox* m_pAuxPortList = nullptr;
    QLabel* m_pDescription = nullptr;
    QCheckBox* m_pAuxEnable = nullptr;
};
