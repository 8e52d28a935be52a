// The vehicle definitions object model: units, vehicles, modules, parameters,
// groups, trouble codes and memory maps. Built once from the chunk stream and
// read-only afterwards, except ParameterDef::logged.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "definitions/ValueLimits.h"

class CChunk;

// Definition texts are UTF-16, as stored in the blob.
using DefString = std::u16string;

enum : int32_t {
    PARAM_BOOLEAN = 0x1,
    PARAM_WRITEABLE = 0x4,
    PARAM_SIGNED = 0x8,
    PARAM_AUXILIARY = 0x20,
};

struct UnitDef {
    // [0] offset, [1] scale, [2] reciprocal, [3]..[5] spare (carried, never evaluated)
    std::array<float, 6> coefficients{};
    DefString metricName;
    DefString imperialName;

    const DefString& Label(bool imperial) const { return imperial ? imperialName : metricName; }
    // A value in the imperial unit in the metric one: the inverse of the
    // imperial conversion without its reciprocal term (0 in all data).
    float ToMetric(float imperial) const;
};

struct ParameterDef {
    DefString name;
    DefString description;
    int32_t bits = 8;
    int32_t decimals = 2;
    int32_t address = 0;
    int32_t mask = 0;
    int32_t flags = 0;
    // [0] offset, [1] scale, [2] reciprocal, [3]..[5] spare
    std::array<float, 6> coefficients{};
    const UnitDef* unit = nullptr;
    bool logged = false;  // run-time mark: ticked in the live data list
    // Warning and danger limits of the definitions text (warnLow= ...); the
    // blob does not carry them.
    ValueLimits limits;

    float RawToValue(uint32_t raw, bool imperial) const;
    int32_t ValueToRaw(float value, bool imperial) const;

    // Bytes of control unit memory a read of the parameter brings back, one
    // reply each: its width rounded up, at least one (a flag narrower than a
    // byte still lives in one).
    int32_t ReadByteCount() const { return bits > 8 ? (bits + 7) / 8 : 1; }
    // Bytes a write covers: whole bytes only, so 0 for a flag narrower than
    // a byte, which cannot be written.
    int32_t WriteByteCount() const { return bits / 8; }
};

// Lenient text-to-number parser for typed values.
float ParseDecimal(const DefString& text);
// Its counterpart for shown and logged values: fixed-point with `decimals`
// digits after the point, rounded as printf's "%.*f" rounds, but always with
// a point, whatever the process locale says (a comma would split a CSV field
// and be read back as a digit separator by ParseDecimal), and without a minus
// sign on a value that rounds to zero.
std::string FormatDecimal(float value, int decimals);

struct NamedValueDef {
    DefString name;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

struct ParameterGroup {
    DefString name;
    std::vector<ParameterDef*> parameters;
};

struct TroubleCodeDef {
    ParameterDef* current = nullptr;
    ParameterDef* extra = nullptr;
    ParameterDef* history = nullptr;
};

struct MemoryMapDef {
    DefString name;
    DefString description;
    int32_t reservedC = 0;
    int32_t baseAddress = 0;
    std::vector<DefString> rowLabels;
    std::vector<DefString> columnLabels;
    ParameterDef* rowAxis = nullptr;
    ParameterDef* columnAxis = nullptr;
    ParameterDef* cell = nullptr;
};

struct ModuleDef {
    DefString name;
    DefString description;
    uint32_t reservedA = 0;
    uint32_t reservedB = 0;
    std::vector<NamedValueDef> namedValues;
    // A node list: groups, codes, maps, requests and views keep plain pointers
    // to parameters, so they must never move.
    std::list<ParameterDef> parameters;
    std::vector<ParameterGroup> groups;
    std::vector<TroubleCodeDef> troubleCodes;
    std::vector<MemoryMapDef> memoryMaps;

    ParameterDef* GetParameter(int32_t index);
    const ParameterDef* GetParameter(int32_t index) const;
    int32_t IndexOfParameter(const ParameterDef* parameter) const;
};

struct VehicleDef {
    std::list<ModuleDef> modules;
    DefString name;
    DefString description;
    DefString manufacturer;
    int32_t protocol = 0;
    // The definitions file the vehicle was read from, and the line of its
    // record there; empty (and 0) for the embedded definitions.
    std::string source;
    int32_t sourceLine = 0;
};

// Where the vehicles beyond the embedded ones came from: the definitions
// files found at start-up, those that were skipped and why, and the vehicles
// that another definition of the same manufacturer and name took over.
struct DefinitionFileProblem {
    std::string path;  // the file, or the folder that could not be listed
    int32_t line = 0;  // 0: the file as a whole
    std::string message;

    // "legacy-rs.txt line 42: message", naming the file by `shownName`
    // (by default the file's own name, without its folder).
    std::string Text() const;
    std::string Text(const std::string& shownName) const;
};

struct ReplacedVehicle {
    DefString manufacturer;
    DefString name;
    std::string source;      // where the unused definition was; empty: embedded
    std::string replacedBy;  // the file whose definition is used instead
};

struct DefinitionSources {
    std::vector<std::string> folders;  // searched, the one that takes precedence first
    std::vector<std::string> files;    // read and used, in reading order
    std::vector<DefinitionFileProblem> skipped;
    std::vector<ReplacedVehicle> replaced;
};

class DefinitionDatabase {
public:
    std::list<VehicleDef> vehicles;
    // Units never move either: parameters point at them.
    std::list<UnitDef> units;
    DefinitionSources sources;

    bool Load(CChunk& chunk);
    // Writes the whole database to any writable chunk stream.
    bool Save(CChunk& chunk) const;
    bool LoadFromResource(int id);
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;
    const UnitDef* FindUnit(const DefString& metricName) const;
};
