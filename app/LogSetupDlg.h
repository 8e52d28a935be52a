// The current selection (port, protocol, vehicle, units, auxiliary input) and
// the Log Setup dialog that edits it. The object lives for the whole process
// as g_LogSetupDlg; its dialog window exists only while DoModal runs, so the
// object can be constructed before the QApplication.
#pragma once

#include <cstdint>

class QWidget;
struct VehicleDef;

// Vehicle protocol numbers.
enum : int {
    PROTOCOL_NONE = 0,
    PROTOCOL_ALDL_C3 = 1,
    PROTOCOL_ALDL_P4 = 2,
    PROTOCOL_ALDL_P6 = 3,
    PROTOCOL_SSM_OBD1 = 4,
    PROTOCOL_SSM_OBD2 = 5,
    PROTOCOL_COUNT = 6,
};

// The name of a protocol number ("None", "ALDL C3" ... "SSM OBD1", "SSM OBD2");
// empty for a number outside the table.
const char* ProtocolName(int nProtocol);
// The name of an auxiliary input type ("None", "Zeitronix ZT-2", "Innovate
// MTS", "AEM UEGO"); empty for a number outside the table.
const char* AuxProtocolName(int nAuxProtocol);

// Dialog results.
enum : int { IDOK = 1, IDCANCEL = 2 };

class CLogSetupDlg {
public:
    std::int32_t m_nComPort = 0;
    std::int32_t m_nProtocol = 0;
    const VehicleDef* m_pVehicle = nullptr;
    bool m_bImperialUnits = false;
    std::int32_t m_nAuxProtocol = 0;
    std::int32_t m_nAuxPort = 0;

    // Fills the selection from the settings store; false when a value is
    // missing or of the wrong type, or the stored vehicle does not exist.
    bool LoadSettings();
    // Writes all seven values.
    void SaveSettings() const;
    // Shows the dialog modally; IDOK after the selection was updated and saved.
    int DoModal(QWidget* pOwner = nullptr);
};

extern CLogSetupDlg g_LogSetupDlg;
