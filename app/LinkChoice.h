// What the selection says about the links the frame builds: the vehicle link
// (port, protocol, vehicle), the auxiliary input (type, port) and the units.
// Comparing the choice the objects were built from with the selection after
// Log Setup's OK tells which of them must go.
#pragma once

#include "app/LogSetupDlg.h"

struct LinkChoice {
    int nComPort = 0;
    int nProtocol = 0;
    const VehicleDef* pVehicle = nullptr;
    bool bImperialUnits = false;
    int nAuxProtocol = 0;
    int nAuxPort = 0;

    static LinkChoice Of(const CLogSetupDlg& selection)
    {
        return {selection.m_nComPort,      selection.m_nProtocol,    selection.m_pVehicle,
                selection.m_bImperialUnits, selection.m_nAuxProtocol, selection.m_nAuxPort};
    }
    bool SameVehicleLink(const LinkChoice& other) const
    {
        return nComPort == other.nComPort && nProtocol == other.nProtocol && pVehicle == other.pVehicle;
    }
    bool SameAuxInput(const LinkChoice& other) const
    {
        return nAuxProtocol == other.nAuxProtocol && nAuxPort == other.nAuxPort;
    }
};
