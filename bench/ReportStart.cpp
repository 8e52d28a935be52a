/*
 * Gives Qt a default platform and loads the embedded definitions, pointing the report at the first
 * vehicle and that vehicle's first module.
 */
#include "bench/ReportStart.h"

#include <cstdio>
#include <cstdlib>

#include "definitions/EmbeddedResource.h"

namespace bench {

void PreferOffscreenPlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An empty value counts as unset.
    if (!platform || !*platform)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

bool LoadReportVehicle(const CReportRun& report, ReportVehicle& vehicle)
{
    if (!vehicle.database.LoadFromResource(IDR_DEFINITIONS) || vehicle.database.vehicles.empty() ||
        vehicle.database.vehicles.front().modules.empty()) {
        std::fprintf(stderr, "%s: the embedded definitions cannot be read\n", report.Name().c_str());
        return false;
    }
    // Both pointers point into vehicle.database's own vectors, so they stay valid only while that
    // database is left unchanged.
    vehicle.pVehicle = &vehicle.database.vehicles.front();
    vehicle.pModule = &vehicle.pVehicle->modules.front();
    return true;
}

}  // namespace bench
