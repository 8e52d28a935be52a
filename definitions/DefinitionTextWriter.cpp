// Writes a database in the definitions text form (see DefinitionText.h).
// Referenced parameters are written by index, with their names as comments.
#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "definitions/DefinitionText.h"
#include "definitions/TextEncoding.h"

namespace {

// Wraps the text in double quotes and escapes it one UTF-16 code unit at a time, so everything
// between the quotes is UTF-8 apart from escapes; a tab followed by A becomes \tA.
std::string Quote(const DefString& text)
{
    std::string out = "\"";
    for (char16_t c : text) {
        char escape[8];
        switch (c) {
        // Each named escape skips to the next code unit here, so only characters that fall through
        // to default reach the numeric and UTF-8 cases below.
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        // Control characters and surrogates (paired or not) as code units,
        // so that any text reads back exactly.
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else {
            // No unit reaching here is a surrogate, so converting it alone yields a complete UTF-8
            // sequence.
            out += ToUtf8(DefString(1, c));
        }
    }
    return out + "\"";
}

// A comment holds one line of text.
std::string CommentText(std::string text)
{
    // Blanks every byte below 0x20, so a newline in a name cannot end the comment and start a line
    // the reader would parse. The unsigned cast keeps UTF-8 lead and continuation bytes (0x80 and
    // up) from comparing as negative and being blanked.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return text;
}

// Converts to UTF-8 first, so the blanking above works on UTF-8 bytes.
std::string CommentText(const DefString& text)
{
    return CommentText(ToUtf8(text));
}

std::string Real(float value)
{
    char buffer[32];
    // With no format given, to_chars writes the shortest text that reads back to the same float,
    // so 0.1f is written as 0.1; 32 bytes is more than any float needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    // Values cast from signed fields keep their bit pattern, so -1 is written as 0xFFFFFFFF; the
    // longest result and its terminator take eleven bytes.
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

// Holds the stream and the unit and vehicle lists for one Write call; unit numbers in the text are
// positions in m_units, which need not be positions in the database.
class CDefinitionTextWriter {
public:
    // Writes `units` (numbered in this order) and `vehicles`, whose units
    // must all be among them.
    CDefinitionTextWriter(std::ostream& out, std::vector<const UnitDef*> units, std::vector<const VehicleDef*> vehicles)
        : m_out(out), m_units(std::move(units)), m_vehicles(std::move(vehicles))
    {
    }

    void Write()
    {
        // The counts are those of the lists this writer was given, so a single-vehicle dump
        // reports only the units it uses.
        m_out << "# Vehicle definitions: " << m_units.size() << " units, " << m_vehicles.size() << " vehicles.\n";
        // Numbers units in the same order UnitReference searches, so each unit's number comment
        // matches the number parameters reference.
        int32_t index = 0;
        for (const UnitDef* unit : m_units) {
            m_out << "\nunit metricName=" << Quote(unit->metricName) << " imperialName=" << Quote(unit->imperialName)
                  << "  # unit " << index++ << "\n  ";
            WriteCoefficients(unit->coefficients);
        }
        for (const VehicleDef* vehicle : m_vehicles) {
            m_out << "\n\n";
            // Which vehicles are the user's own, for a reader of a whole dump.
            if (!vehicle->source.empty())
                m_out << "# From the definitions file " << CommentText(vehicle->source) << "\n";
            // The protocol is streamed as a bare number, unquoted.
            m_out << "vehicle name=" << Quote(vehicle->name) << "\n  description=" << Quote(vehicle->description)
                  << "\n  manufacturer=" << Quote(vehicle->manufacturer) << " protocol=" << vehicle->protocol << "\n";
            for (const ModuleDef& module : vehicle->modules)
                WriteModule(module);
        }
    }

private:
    // Writes all six floats: the first three under their own keys and the last three as one
    // comma-separated spare list.
    void WriteCoefficients(const std::array<float, 6>& c)
    {
        m_out << "offset=" << Real(c[0]) << " scale=" << Real(c[1]) << " reciprocal=" << Real(c[2])
              << " spare=" << Real(c[3]) << "," << Real(c[4]) << "," << Real(c[5]) << "\n";
    }

    // Only the limits a parameter has: most have none.
    void WriteLimits(const ValueLimits& limits)
    {
        // Returns before writing the indent, so a parameter without limits gets no line at all.
        if (!limits.Any())
            return;
        // Keys are written in this fixed order; each entry points at its optional so the loop can
        // test and read it in place.
        const std::pair<const char*, const std::optional<float>*> keys[] = {
            {"warnLow", &limits.warnLow},
            {"warnHigh", &limits.warnHigh},
            {"dangerLow", &limits.dangerLow},
            {"dangerHigh", &limits.dangerHigh},
        };
        // Together with the space before each key this indents the line by two, e.g. "
        // warnHigh=110 dangerHigh=120".
        m_out << " ";
        for (const auto& [name, limit] : keys) {
            if (*limit)
                m_out << " " << name << "=" << Real(**limit);
        }
        m_out << "\n";
    }

    std::string UnitReference(const UnitDef* unit)
    {
        if (!unit)
            return "none";
        // Linear search by pointer identity, so only the same object that was passed in matches,
        // not an equal copy; the search runs once per parameter.
        for (size_t index = 0; index < m_units.size(); ++index) {
            if (m_units[index] == unit)
                return std::to_string(index) + "  # " + CommentText(unit->metricName) + " / " +
                       CommentText(unit->imperialName);
        }
        // Reached for a non-null unit absent from m_units; the value is still none, with the
        // comment telling why.
        return "none  # a unit outside this database";
    }

    // "12  # Name" for a parameter of the module, "none" for none.
    std::string ParameterReference(const ModuleDef& module, const ParameterDef* parameter)
    {
        // Any negative index is written as none; parameter->name is read only once the index shows
        // the parameter belongs to the module.
        const int32_t index = module.IndexOfParameter(parameter);
        if (index < 0)
            return "none";
        return std::to_string(index) + "  # " + CommentText(parameter->name);
    }

    // Sections follow in a fixed order: module fields, named values, parameters, groups, trouble
    // codes, memory maps.
    void WriteModule(const ModuleDef& module)
    {
        m_out << "\nmodule name=" << Quote(module.name) << " description=" << Quote(module.description)
              << "\n  reservedA=" << Hex(module.reservedA) << " reservedB=" << module.reservedB << "\n";
        for (const NamedValueDef& value : module.namedValues)
            m_out << "\nnamedValue name=" << Quote(value.name) << " value1=" << value.value1
                  << " value2=" << value.value2 << "\n";

        // The counter is each parameter's position in module.parameters, the number that group,
        // trouble code and map references give.
        int32_t index = 0;
        for (const ParameterDef& p : module.parameters) {
            m_out << "\nparameter index=" << index++ << " name=" << Quote(p.name) << "\n  address="
                  << Hex(static_cast<uint32_t>(p.address)) << " bits=" << p.bits << " decimals=" << p.decimals
                  << " mask=" << Hex(static_cast<uint32_t>(p.mask)) << " flags=" << Hex(static_cast<uint32_t>(p.flags))
                  << "\n  ";
            WriteCoefficients(p.coefficients);
            // UnitReference may end in a comment, so nothing else can follow it on this line.
            m_out << "  unit=" << UnitReference(p.unit) << "\n";
            WriteLimits(p.limits);
            // An empty description is left out rather than written as "".
            if (!p.description.empty())
                m_out << "  description=" << Quote(p.description) << "\n";
        }

        for (const ParameterGroup& group : module.groups) {
            m_out << "\ngroup name=" << Quote(group.name) << "  # " << group.parameters.size() << " members\n";
            // The first member follows members= and the rest go on indented lines, each with a
            // comma except the last: members 4, 7, 9 give members=4, then 7, then 9, each followed
            // by its name as a comment.
            for (size_t i = 0; i < group.parameters.size(); ++i) {
                const ParameterDef* member = group.parameters[i];
                m_out << (i == 0 ? "  members=" : "    ") << module.IndexOfParameter(member)
                      << (i + 1 < group.parameters.size() ? "," : "") << "  # " << CommentText(member->name) << "\n";
            }
        }
        for (const TroubleCodeDef& code : module.troubleCodes) {
            m_out << "\ntroubleCode\n  current=" << ParameterReference(module, code.current)
                  << "\n  extra=" << ParameterReference(module, code.extra)
                  << "\n  history=" << ParameterReference(module, code.history) << "\n";
        }
        for (const MemoryMapDef& map : module.memoryMaps)
            WriteMemoryMap(module, map);
    }

    void WriteLabels(const char* name, const std::vector<DefString>& labels)
    {
        // A list needs a value: a map without rows or columns leaves it out.
        if (labels.empty())
            return;
        m_out << "  " << name << "=";
        for (size_t i = 0; i < labels.size(); ++i)
            m_out << (i ? "," : "") << Quote(labels[i]);
        m_out << "\n";
    }

    void WriteMemoryMap(const ModuleDef& module, const MemoryMapDef& map)
    {
        // The rows and columns values are the label list sizes, telling a reader how many labels
        // follow.
        m_out << "\nmemoryMap name=" << Quote(map.name) << "\n  description=" << Quote(map.description)
              << "\n  baseAddress=" << Hex(static_cast<uint32_t>(map.baseAddress)) << " reservedC=" << map.reservedC
              << "\n  rowAxis=" << ParameterReference(module, map.rowAxis)
              << "\n  columnAxis=" << ParameterReference(module, map.columnAxis)
              << "\n  cell=" << ParameterReference(module, map.cell) << "\n  rows=" << map.rowLabels.size()
              << " columns=" << map.columnLabels.size() << "\n";
        // Row labels are written before column labels.
        WriteLabels("rowLabels", map.rowLabels);
        WriteLabels("columnLabels", map.columnLabels);
    }

    std::ostream& m_out;
    const std::vector<const UnitDef*> m_units;
    const std::vector<const VehicleDef*> m_vehicles;
};

}  // namespace

void WriteDefinitionText(std::ostream& out, const DefinitionDatabase& database)
{
    // The pointers point into the database's own lists, so the database must stay alive and
    // unchanged until Write returns.
    std::vector<const UnitDef*> units;
    for (const UnitDef& unit : database.units)
        units.push_back(&unit);
    std::vector<const VehicleDef*> vehicles;
    for (const VehicleDef& vehicle : database.vehicles)
        vehicles.push_back(&vehicle);
    // Every database unit is kept in order, so unit numbers here equal database positions.
    CDefinitionTextWriter(out, std::move(units), std::move(vehicles)).Write();
}

void WriteVehicleDefinitionText(std::ostream& out, const DefinitionDatabase& database, const VehicleDef& vehicle)
{
    // The units the vehicle uses, in the database's order.
    std::vector<const UnitDef*> units;
    // Keeps the database order but renumbers from zero: with units A, B, C and a vehicle using
    // only A and C, C is written as unit 1.
    for (const UnitDef& unit : database.units) {
        bool bUsed = false;
        for (const ModuleDef& module : vehicle.modules) {
            for (const ParameterDef& parameter : module.parameters)
                bUsed = bUsed || parameter.unit == &unit;
        }
        if (bUsed)
            units.push_back(&unit);
    }
    // The braces build a one-element vehicle list.
    CDefinitionTextWriter(out, std::move(units), {&vehicle}).Write();
}
