// What the reports' start-ups share: the platform their widgets run on, and
// the embedded definitions' first vehicle, which they poll.
#pragma once

#include "bench/ReportRun.h"
#include "definitions/Definitions.h"

namespace bench {

// The offscreen platform unless the environment names another, so that a
// report runs without a display; before the QApplication.
void PreferOffscreenPlatform();

struct ReportVehicle {
    DefinitionDatabase database;
    VehicleDef* pVehicle = nullptr;
    ModuleDef* pModule = nullptr;  // the vehicle's first
};

// Reads the embedded definitions; false, said on stderr in the report's
// name, when they cannot be read or hold no vehicle with a module.
bool LoadReportVehicle(const CReportRun& report, ReportVehicle& vehicle);

}  // namespace bench
