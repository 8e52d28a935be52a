// Checks each record that the text reader has just completed against what the
// program can use (DefinitionLimits.h), and names in one line what is wrong:
// "parameter 'Boost' has bits=40; bits is 1 to 32". Texts longer than their
// record field are cut to it first, as the blob writer cuts them.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"

class CDefinitionLimitCheck {
public:
    // Fits and checks the record of that keyword that was added last to
    // `database`, read from `line`, whose fields begin on `fieldLines`. An
    // empty message when it is within the limits; else the line of the
    // field at fault.
    DefinitionTextError Record(DefinitionDatabase& database, const std::string& keyword, int line,
                               const std::map<std::string, int>& fieldLines = {});
    // Checks what can only be judged once the text has ended.
    DefinitionTextError End(const DefinitionDatabase& database);

private:
    std::string Unit(UnitDef& unit, int line);
    std::string Vehicle(VehicleDef& vehicle, int line);
    std::string Module(ModuleDef& module, int line);
    std::string Parameter(ParameterDef& parameter, int line);
    std::string Group(ModuleDef& module, int line);
    std::string MemoryMap(ModuleDef& module, int line);
    // A vehicle is complete once the next one starts or the text ends; by
    // then it must have a module.
    static DefinitionTextError HasModules(const VehicleDef& vehicle);
    // The message, noting the field it concerns.
    std::string AtField(const char* field, std::string message);

    const char* m_field = nullptr;  // the field of the message returned last
    // Names met so far, with the line that gave them: units of the text,
    // vehicles (manufacturer, name) of the text, modules of the vehicle, and
    // parameters, groups and maps of the module.
    std::map<DefString, int> m_units;
    std::map<std::pair<DefString, DefString>, int> m_vehicles;
    std::map<DefString, int> m_modules;
    std::map<DefString, int> m_parameters;
    std::map<DefString, int> m_groups;
    std::map<DefString, int> m_maps;
};
