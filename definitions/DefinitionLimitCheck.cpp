/*
 * Checks each definitions record right after the text reader has appended it to the database.
 * Record dispatches on the keyword and works on the newest element: units.back(), vehicles.back(),
 * or the newest module of the newest vehicle. It cuts texts to their record field sizes, checks
 * ranges and orders, and finds duplicates through maps that remember each key's first line. Those
 * maps are scoped by clearing: module names per vehicle, and parameter, group and map names per
 * module. Whether a vehicle has a module is only known once the next vehicle arrives, or at End,
 * which must therefore be called after the last record.
 */
#include "definitions/DefinitionLimitCheck.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "definitions/DefinitionLimits.h"
#include "definitions/TextEncoding.h"

namespace {

namespace limits = definition_limits;

std::string Hex(int64_t value)
{
    // 24 bytes fit "0x", sixteen hex digits and the terminator; Hex(255) gives "0xFF".
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(value));
    return buffer;
}

// "parameter 'Boost'"
std::string Named(const char* kind, const DefString& name)
{
    return std::string(kind) + " '" + ShortenForMessage(ToUtf8(name)) + "'";
}

// Texts longer than their record field are cut as the blob cuts them, so a
// vehicle reads the same from a file as it would embedded.
void Fit(DefString& text, int64_t maxLength)
{
    // Length counts DefString elements; a maxLength of 4 turns "Boost" into "Boos".
    if (static_cast<int64_t>(text.size()) > maxLength)
        text.resize(static_cast<size_t>(maxLength));
}

// A text that must not be empty; the message when it is.
std::string Require(const char* record, const char* field, const DefString& text)
{
    // An empty string means no problem, the convention that FirstOf relies on.
    return text.empty() ? std::string(record) + " has an empty " + field : std::string();
}

// Remembers `name` at `line`; the message when it was met before.
std::string CheckUnique(std::map<DefString, int>& seen, const std::string& record, const DefString& key, int line,
                        const std::string& where)
{
    const auto [it, bNew] = seen.emplace(key, line);
    if (bNew)
        return {};
    return record + " is defined twice" + where + " (first at line " + std::to_string(it->second) + ")";
}

// The indexes match the coefficient array, so index 1 is the scale tested for 0 elsewhere.
const char* const COEFFICIENT_NAMES[] = {"offset", "scale", "reciprocal", "spare", "spare", "spare"};

std::string CheckCoefficients(const std::string& record, const std::array<float, 6>& coefficients)
{
    for (size_t i = 0; i < coefficients.size(); ++i) {
        // isfinite refuses NaN as well as both infinities.
        if (!std::isfinite(coefficients[i]))
            return record + " has " + COEFFICIENT_NAMES[i] + "=" + std::to_string(coefficients[i]) +
                   "; a coefficient is a finite number";
    }
    return {};
}

std::string LimitText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Warning and danger limits are finite and in order along the scale:
// dangerLow <= warnLow < warnHigh <= dangerHigh, as far as they are given.
std::string CheckValueLimits(const std::string& record, const ValueLimits& l)
{
    // The limits are listed in their order along the scale: indexes 0 and 1 lie on the low side, 2
    // and 3 on the high side.
    const std::pair<const char*, const std::optional<float>*> ordered[] = {
        {"dangerLow", &l.dangerLow}, {"warnLow", &l.warnLow}, {"warnHigh", &l.warnHigh}, {"dangerHigh", &l.dangerHigh}};
    for (const auto& [name, limit] : ordered) {
        if (*limit && !std::isfinite(**limit))
            return record + " has " + name + "=" + LimitText(**limit) + "; a limit is a finite number";
    }
    // Every pair is compared, not just neighbours, so the order still holds when a middle limit is
    // absent. Example: dangerLow=5 and warnHigh=4 with no warnLow are caught at i=0, j=2.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = i + 1; j < std::size(ordered); ++j) {
            const std::optional<float>& lower = *ordered[i].second;
            const std::optional<float>& upper = *ordered[j].second;
            if (!lower || !upper)
                continue;
            // A warning may share its limit with the danger on its own side.
            const bool bSameSide = (i < 2) == (j < 2);
            // Example: dangerLow=5 and warnLow=5 pass on the same side, but warnLow=10 and
            // warnHigh=10 fail because they lie on different sides.
            if (bSameSide ? *lower > *upper : *lower >= *upper)
                return record + " has " + ordered[i].first + "=" + LimitText(*lower) + " and " + ordered[j].first +
                       "=" + LimitText(*upper) + "; the limits run dangerLow <= warnLow < warnHigh <= dangerHigh";
        }
    }
    return {};
}

// The first message that is not empty.
std::string FirstOf(std::initializer_list<std::string> messages)
{
    for (const std::string& message : messages) {
        if (!message.empty())
            return message;
    }
    return {};
}

}  // namespace

DefinitionTextError CDefinitionLimitCheck::Record(DefinitionDatabase& database, const std::string& keyword, int line,
                                                  const std::map<std::string, int>& fieldLines)
{
    // Cleared so a field named by an earlier record cannot move this record's error line.
    m_field = nullptr;
    std::string message;
    if (keyword == "unit") {
        message = Unit(database.units.back(), line);
    } else if (keyword == "vehicle") {
        // The vehicle before this one is complete now.
        if (database.vehicles.size() > 1) {
            // The new vehicle is already appended, so the finished one is second from the end.
            const DefinitionTextError error = HasModules(*std::prev(database.vehicles.end(), 2));
            if (!error.message.empty())
                return error;
        }
        message = Vehicle(database.vehicles.back(), line);
    } else {
        // Any other keyword needs a vehicle holding a module. An unknown keyword leaves the
        // message empty, so no error is returned.
        ModuleDef& module = database.vehicles.back().modules.back();
        if (keyword == "module") {
            message = Module(module, line);
        } else if (keyword == "namedValue") {
            Fit(module.namedValues.back().name, limits::MAX_NAMED_VALUE_NAME);
            message = Require("namedValue", "name", module.namedValues.back().name);
        } else if (keyword == "parameter") {
            message = Parameter(module.parameters.back(), line);
        } else if (keyword == "group") {
            message = Group(module, line);
        } else if (keyword == "memoryMap") {
            message = MemoryMap(module, line);
        }
    }
    // A failing check that named its field moves the error to that field's own line, when the
    // reader recorded one.
    if (m_field && !message.empty())
        if (const auto it = fieldLines.find(m_field); it != fieldLines.end())
            line = it->second;
    return {line, message};
}

std::string CDefinitionLimitCheck::AtField(const char* field, std::string message)
{
    // Sets the field and passes the message through, so a single return both reports and locates
    // the error.
    m_field = field;
    return message;
}

DefinitionTextError CDefinitionLimitCheck::End(const DefinitionDatabase& database)
{
    // The last vehicle is never followed by another, so its module check happens here.
    return database.vehicles.empty() ? DefinitionTextError{} : HasModules(database.vehicles.back());
}

DefinitionTextError CDefinitionLimitCheck::HasModules(const VehicleDef& vehicle)
{
    if (!vehicle.modules.empty())
        return {};
    // The error points at the vehicle record itself, not at the line where its absence became
    // known.
    return {vehicle.sourceLine, Named("vehicle", vehicle.name) + " has no module"};
}

std::string CDefinitionLimitCheck::Unit(UnitDef& unit, int line)
{
    Fit(unit.metricName, limits::MAX_UNIT_NAME);
    Fit(unit.imperialName, limits::MAX_UNIT_NAME);
    const std::string record = "unit '" + ToUtf8(unit.metricName) + "'";
    // A zero scale is refused before the other unit checks run.
    if (unit.coefficients[1] == 0.0f)
        return record + " has scale=0; the imperial value would not depend on the metric one";
    return FirstOf({Require("unit", "metricName", unit.metricName), CheckCoefficients(record, unit.coefficients),
                    CheckUnique(m_units, record, unit.metricName, line, "")});
}

std::string CDefinitionLimitCheck::Vehicle(VehicleDef& vehicle, int line)
{
    // Module names need only be unique within one vehicle.
    m_modules.clear();
    Fit(vehicle.name, limits::MAX_VEHICLE_NAME);
    Fit(vehicle.description, limits::MAX_VEHICLE_DESCRIPTION);
    Fit(vehicle.manufacturer, limits::MAX_MANUFACTURER);
    const std::string record = Named("vehicle", vehicle.name);
    if (vehicle.protocol < 1 || vehicle.protocol > 5)
        return AtField("protocol", record + " has protocol=" + std::to_string(vehicle.protocol) + "; protocol is 1 to 5");
    const std::string message =
        FirstOf({Require("vehicle", "name", vehicle.name), Require(record.c_str(), "manufacturer", vehicle.manufacturer)});
    if (!message.empty())
        return message;
    // Keyed by (manufacturer, name) across the whole file, so the same name under two
    // manufacturers is accepted.
    const auto [it, bNew] = m_vehicles.emplace(std::make_pair(vehicle.manufacturer, vehicle.name), line);
    if (!bNew)
        return record + " of '" + ToUtf8(vehicle.manufacturer) + "' is defined twice (first at line " +
               std::to_string(it->second) + ")";
    return {};
}

std::string CDefinitionLimitCheck::Module(ModuleDef& module, int line)
{
    // Parameter, group and map names are unique only within one module.
    m_parameters.clear();
    m_groups.clear();
    m_maps.clear();
    Fit(module.name, limits::MAX_MODULE_NAME);
    Fit(module.description, limits::MAX_MODULE_DESCRIPTION);
    const std::string record = Named("module", module.name);
    return FirstOf({Require("module", "name", module.name),
                    CheckUnique(m_modules, record, module.name, line, " in its vehicle")});
}

std::string CDefinitionLimitCheck::Parameter(ParameterDef& p, int line)
{
    Fit(p.name, limits::MAX_PARAMETER_NAME);
    Fit(p.description, limits::MAX_PARAMETER_DESCRIPTION);
    const std::string record = Named("parameter", p.name);
    const std::string message = FirstOf({Require("parameter", "name", p.name), CheckCoefficients(record, p.coefficients)});
    if (!message.empty())
        return message;
    // The checks run in a fixed order and the first failure is returned, so one record reports one
    // problem.
    if (p.bits < limits::MIN_BITS || p.bits > limits::MAX_BITS)
        return AtField("bits", record + " has bits=" + std::to_string(p.bits) + "; bits is " +
                                   std::to_string(limits::MIN_BITS) + " to " + std::to_string(limits::MAX_BITS));
    if (p.decimals < 0 || p.decimals > limits::MAX_DECIMALS)
        return AtField("decimals", record + " has decimals=" + std::to_string(p.decimals) + "; decimals is 0 to " +
                                       std::to_string(limits::MAX_DECIMALS));
    if (p.address < 0 || p.address > limits::LAST_ADDRESS)
        return AtField("address", record + " has address=" + Hex(static_cast<uint32_t>(p.address)) +
                                      "; an address is 0x0 to " + Hex(limits::LAST_ADDRESS));
    // The last byte read is address + ReadByteCount() - 1; 64-bit arithmetic keeps this from
    // overflowing near the top of the range.
    const int64_t lastByte = int64_t(p.address) + p.ReadByteCount() - 1;
    if (lastByte > limits::LAST_ADDRESS)
        return AtField("bits", record + " has address=" + Hex(p.address) + " and bits=" + std::to_string(p.bits) +
                                   ", so its last byte is at " + Hex(lastByte) + "; an address is 0x0 to " +
                                   Hex(limits::LAST_ADDRESS));
    // Any bit outside DEFINITION_FLAGS makes the record fail.
    if (p.flags & ~limits::DEFINITION_FLAGS)
        return AtField("flags", record + " has flags=" + Hex(static_cast<uint32_t>(p.flags)) +
                                    "; the flags are 0x1 (on/off), 0x4 (writeable) and 0x8 (signed)");
    // The mask picks bits of the bytes that are read.
    const int readBits = 8 * p.ReadByteCount();
    // The readBits < 32 guard avoids shifting a 32-bit value by 32. With one byte read, mask 0x1FF
    // >> 8 leaves 1 and is refused.
    if (readBits < 32 && (static_cast<uint32_t>(p.mask) >> readBits) != 0)
        return AtField("mask", record + " has mask=" + Hex(static_cast<uint32_t>(p.mask)) + ", wider than the " +
                                   std::to_string(p.ReadByteCount()) + " byte(s) it reads");
    // An on/off parameter may have scale 0; any other parameter may not.
    if (!(p.flags & PARAM_BOOLEAN) && p.coefficients[1] == 0.0f)
        return AtField("scale", record + " has scale=0; only an on/off parameter (flags 0x1) may have scale 0");
    // Example: a writeable, non-on/off parameter with bits=12 is refused.
    if ((p.flags & PARAM_WRITEABLE) && !(p.flags & PARAM_BOOLEAN) && p.bits % 8 != 0)
        return AtField("bits", record + " is writeable (flags 0x4) and has bits=" + std::to_string(p.bits) +
                                   "; a write covers whole bytes, so bits is 8, 16, 24 or 32");
    if (const std::string limits = CheckValueLimits(record, p.limits); !limits.empty())
        return limits;
    // The name is remembered only when every earlier check has passed.
    return CheckUnique(m_parameters, record, p.name, line, " in its module");
}

std::string CDefinitionLimitCheck::Group(ModuleDef& module, int line)
{
    ParameterGroup& group = module.groups.back();
    Fit(group.name, limits::MAX_GROUP_NAME);
    const std::string record = Named("group", group.name);
    // The count includes the group just appended, so the group that takes the count past
    // MAX_TREE_ENTRIES is the one refused.
    if (static_cast<int64_t>(module.groups.size()) > limits::MAX_TREE_ENTRIES)
        return Named("module", module.name) + " has more than " + std::to_string(limits::MAX_TREE_ENTRIES) + " groups";
    return FirstOf({Require("group", "name", group.name), CheckUnique(m_groups, record, group.name, line, " in its module")});
}

std::string CDefinitionLimitCheck::MemoryMap(ModuleDef& module, int line)
{
    MemoryMapDef& map = module.memoryMaps.back();
    Fit(map.name, limits::MAX_MAP_NAME);
    Fit(map.description, limits::MAX_MAP_DESCRIPTION);
    const std::string record = Named("memoryMap", map.name);
    if (static_cast<int64_t>(module.memoryMaps.size()) > limits::MAX_TREE_ENTRIES)
        return Named("module", module.name) + " has more than " + std::to_string(limits::MAX_TREE_ENTRIES) +
               " memory maps";
    const std::string message = Require("memoryMap", "name", map.name);
    if (!message.empty())
        return message;
    // Rows and columns are widened before multiplying, so a huge label list cannot overflow the
    // cell count.
    const int64_t rows = static_cast<int64_t>(map.rowLabels.size());
    const int64_t columns = static_cast<int64_t>(map.columnLabels.size());
    const int64_t cells = rows * columns;
    if (cells > limits::MAX_MEMORY_MAP_CELLS)
        return record + " has " + std::to_string(rows) + " rows of " + std::to_string(columns) +
               " columns; a map has at most " + std::to_string(limits::MAX_MEMORY_MAP_CELLS) + " cells";
    if (map.baseAddress < 0 || map.baseAddress > limits::LAST_ADDRESS)
        return AtField("baseAddress", record + " has baseAddress=" + Hex(static_cast<uint32_t>(map.baseAddress)) +
                                          "; an address is 0x0 to " + Hex(limits::LAST_ADDRESS));
    // The map is read and written one byte per cell: a wider cell parameter
    // would show bytes of its value and write one byte of it.
    if (map.cell && map.cell->bits > limits::MAX_MAP_CELL_BITS)
        return AtField("cell", record + " has a cell parameter of bits=" + std::to_string(map.cell->bits) +
                                   "; a map's cells are one byte each, so its cell parameter has bits=1 to " +
                                   std::to_string(limits::MAX_MAP_CELL_BITS));
    // One byte per cell: base 0x100 with 4 x 8 cells ends at 0x11F. An empty map gives base - 1
    // and passes.
    const int64_t lastCell = int64_t(map.baseAddress) + cells - 1;
    if (lastCell > limits::LAST_ADDRESS)
        return record + " runs from " + Hex(map.baseAddress) + " to " + Hex(lastCell) + " (" + std::to_string(rows) +
               " x " + std::to_string(columns) + " cells); its last cell must lie at " + Hex(limits::LAST_ADDRESS) +
               " at most";
    return CheckUnique(m_maps, record, map.name, line, " in its module");
}
