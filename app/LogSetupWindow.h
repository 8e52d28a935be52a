// The Log Setup dialog window: shown by CLogSetupDlg::DoModal, it starts
// from the selection it is given and writes it back only on OK.
#pragma once

#include <QDialog>

class CLogSetupDlg;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

class CLogSetupWindow : public QDialog {
    Q_OBJECT
public:
    CLogSetupWindow(CLogSetupDlg& selection, QWidget* pOwner);

    void accept() override;

private:
    void CreateControls();
    void OnInitDialog();
    void OnProtocolChanged();
    void OnVehicleChanged();
    void OnAuxChanged();
    // Fills a port list from the enumeration and preselects nPort (0: the first entry).
    static void FillPortList(QComboBox* pList, int nPort);
    // The value kept with the selected entry, -1 when none is selected.
    static int SelectedValue(const QComboBox* pList);

    CLogSetupDlg& m_selection;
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
