// The process-wide objects that several parts of the program share. All are
// written only on the GUI thread.
#pragma once

class DefinitionDatabase;
struct VehicleDef;
class COBDProtocol;
class CAuxProtocol;

extern DefinitionDatabase* g_pDatabase;  // owning; released by the frame's destruction
extern const VehicleDef* g_pVehicle;     // borrowed from the database
extern COBDProtocol* g_pProtocol;        // owning; none when the protocol has no implementation
extern CAuxProtocol* g_pAuxProtocol;     // owning; none when no auxiliary input is chosen
