/*
 * Holds the process-wide selection and names protocol numbers from fixed tables. It runs the modal
 * window on that selection, mapping Accepted to IDOK and any other result to IDCANCEL.
 */
#include "app/LogSetupDlg.h"

#include "app/LogSetupWindow.h"

CLogSetupDlg g_LogSetupDlg;

namespace {
const char* const PROTOCOL_NAMES[] = {"None", "ALDL C3", "ALDL P4", "ALDL P6", "SSM OBD1", "SSM OBD2"};
const char* const AUX_PROTOCOL_NAMES[] = {"None", "Zeitronix ZT-2", "Innovate MTS", "AEM UEGO"};

template <std::size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    // An index of -1, or 6 in the six-entry protocol table, yields the empty name.
    return index >= 0 && std::size_t(index) < N ? names[index] : "";
}
}  // namespace

const char* ProtocolName(int nProtocol)
{
    return NameAt(PROTOCOL_NAMES, nProtocol);
}

const char* AuxProtocolName(int nAuxProtocol)
{
    return NameAt(AUX_PROTOCOL_NAMES, nAuxProtocol);
}

int CLogSetupDlg::DoModal(QWidget* pOwner)
{
    CLogSetupWindow window(*this, pOwner);
    return window.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
