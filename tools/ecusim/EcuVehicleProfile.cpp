/*
 * Builds the simulator's vehicle profile from the definitions: which bytes hold live values and
 * settings, how they are scaled, the trouble-code and status bits, and the learned maps.
 * LoadEcuVehicleProfile reads a definition file or the embedded definitions, picks the vehicle
 * with FindVehicle, refuses any protocol but SSM OBD1 and hands the vehicle to
 * MakeEcuVehicleProfile. That walks each module and sorts its parameters into code bits, status
 * bits, writeable settings and live values. Each value gets a kind from its unit and a phase that
 * counts the earlier values of the same kind.
 */
#include "tools/ecusim/EcuVehicleProfile.h"

#include <map>
#include <set>

#include "definitions/DefinitionFile.h"
#include "definitions/Definitions.h"
#include "definitions/EmbeddedResource.h"
#include "definitions/TextEncoding.h"

namespace {

// The definitions' protocol number of the link the simulator speaks.
constexpr int SSM_OBD1 = 4;

// The kind comes from the metric unit name alone, except that a volt parameter whose name contains
// Battery counts as battery voltage. No unit, or a unit not listed, gives Other, which the memory
// image sweeps through its raw range instead of scaling.
SimQuantity QuantityOf(const ParameterDef& parameter)
{
    static const std::map<DefString, SimQuantity> BY_UNIT = {
        {u"RPM", SimQuantity::EngineSpeed}, {u"\u00B0C", SimQuantity::Temperature}, {u"kph", SimQuantity::RoadSpeed},
        {u"V", SimQuantity::Voltage},       {u"%", SimQuantity::Percent},           {u"kPa", SimQuantity::Pressure},
        {u"mV", SimQuantity::OxygenSensor},
    };
    if (!parameter.unit)
        return SimQuantity::Other;
    const auto it = BY_UNIT.find(parameter.unit->metricName);
    if (it == BY_UNIT.end())
        return SimQuantity::Other;
    if (it->second == SimQuantity::Voltage && parameter.name.find(u"Battery") != DefString::npos)
        return SimQuantity::BatteryVoltage;
    return it->second;
}

SimBits BitsOf(const ParameterDef& parameter)
{
    return {static_cast<std::uint16_t>(parameter.address), parameter.ReadByteCount(),
            static_cast<std::uint32_t>(parameter.mask)};
}

// The name is compared with each vehicle's UTF-8 name exactly, and the first match wins; on
// failure the error lists every vehicle's name, separated by commas.
bool FindVehicle(const DefinitionDatabase& database, const std::string& name, const std::string& where,
                 const VehicleDef*& pVehicle, std::string& error)
{
    pVehicle = nullptr;
    if (name.empty() && database.vehicles.size() == 1) {
        pVehicle = &database.vehicles.front();
        return true;
    }
    std::string names;
    for (const VehicleDef& vehicle : database.vehicles) {
        if (ToUtf8(vehicle.name) == name) {
            pVehicle = &vehicle;
            return true;
        }
        names += (names.empty() ? "" : ", ") + ToUtf8(vehicle.name);
    }
    error = (name.empty() ? where + " defines several vehicles; name one with --vehicle"
                          : "no vehicle of " + where + " is named '" + name + "'") +
            " (" + names + ")";
    return false;
}

}  // namespace

std::shared_ptr<const EcuVehicleProfile> MakeEcuVehicleProfile(const VehicleDef& vehicle)
{
    auto profile = std::make_shared<EcuVehicleProfile>();
    profile->name = ToUtf8(vehicle.name);
    std::map<SimQuantity, int> phases;
    for (const ModuleDef& module : vehicle.modules) {
        std::set<const ParameterDef*> codeBits;
        for (const TroubleCodeDef& code : module.troubleCodes) {
            if (code.current)
                profile->currentCodes.push_back(BitsOf(*code.current));
            if (code.history)
                profile->historyCodes.push_back(BitsOf(*code.history));
            // The current, extra and history parameters of each code are remembered so that the
            // boolean loop below keeps them out of the status bits, whose values alternate over
            // time. A code that lacks one of them adds null, which matches no parameter.
            codeBits.insert({code.current, code.extra, code.history});
        }
        for (const ParameterDef& parameter : module.parameters) {
            if (parameter.flags & PARAM_BOOLEAN) {
                if (!codeBits.count(&parameter))
                    profile->statusBits.push_back(BitsOf(parameter));
                continue;
            }
            SimValue value;
            value.address = static_cast<std::uint16_t>(parameter.address);
            value.bytes = parameter.ReadByteCount();
            value.bits = parameter.bits;
            value.bSigned = (parameter.flags & PARAM_SIGNED) != 0;
            value.offset = parameter.coefficients[0];
            value.scale = parameter.coefficients[1];
            value.quantity = QuantityOf(parameter);
            // Phases count per kind across all modules: the first temperature gets 0 and follows
            // coolant temperature, the second gets 1, and so on. The image uses the phase to
            // choose a formula or a time lag.
            value.phase = phases[value.quantity]++;
            (parameter.flags & PARAM_WRITEABLE ? profile->settings : profile->liveValues).push_back(value);
        }
        for (const MemoryMapDef& map : module.memoryMaps) {
            // Rows and columns are the label counts. Cells are signed only when the cell parameter
            // exists and is flagged signed.
            profile->maps.push_back({static_cast<std::uint16_t>(map.baseAddress), static_cast<int>(map.rowLabels.size()),
                                     static_cast<int>(map.columnLabels.size()),
                                     map.cell && (map.cell->flags & PARAM_SIGNED) != 0});
        }
    }
    return profile;
}

bool LoadEcuVehicleProfile(const std::string& definitionsFile, const std::string& vehicleName,
                           std::shared_ptr<const EcuVehicleProfile>& profile, std::string& error)
{
    DefinitionDatabase database;
    std::string where = "the embedded definitions";
    if (definitionsFile.empty()) {
        database.LoadFromResource(IDR_DEFINITIONS);
    } else {
        where = definitionsFile;
        DefinitionFileProblem problem;
        if (!ReadDefinitionFile(definitionsFile, database, problem)) {
            error = problem.Text(definitionsFile);
            return false;
        }
    }
    const VehicleDef* pVehicle = nullptr;
    if (!FindVehicle(database, vehicleName, where, pVehicle, error))
        return false;
    // Only protocol 4 is accepted; the error names the vehicle and the protocol it uses.
    if (pVehicle->protocol != SSM_OBD1) {
        error = "'" + ToUtf8(pVehicle->name) + "' speaks protocol " + std::to_string(pVehicle->protocol) +
                "; the simulator answers as an SSM OBD1 (protocol 4) ECU only";
        return false;
    }
    profile = MakeEcuVehicleProfile(*pVehicle);
    return true;
}
