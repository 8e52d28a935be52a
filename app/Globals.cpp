/*
 * Defines the four shared pointers declared in Globals.h, each starting null.
 */
#include "app/Globals.h"

DefinitionDatabase* g_pDatabase = nullptr;
const VehicleDef* g_pVehicle = nullptr;
COBDProtocol* g_pProtocol = nullptr;
CAuxProtocol* g_pAuxProtocol = nullptr;
