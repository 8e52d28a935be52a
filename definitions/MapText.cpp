/*
 * Turns a memory map's definition into UTF-8 texts and numbers: axis descriptions with their unit
 * conversion terms, titles that join a parameter's name to its unit label, and cell texts
 * formatted through FormatStepValue. Every function here accepts a map whose axis or cell
 * parameter is null and leaves the matching text empty.
 */
#include "definitions/MapText.h"

#include "definitions/TextEncoding.h"
#include "definitions/ValueRange.h"

namespace {

// Indices into a unit's coefficients, in the order UnitDef lays them out.
enum { COEF_OFFSET = 0, COEF_SCALE = 1 };

}  // namespace

MapAxisText DescribeMapAxis(const MemoryMapDef& map, MapAxis axis)
{
    MapAxisText text;
    text.parameter = axis == MapAxis::Rows ? map.rowAxis : map.columnAxis;
    for (const DefString& label : axis == MapAxis::Rows ? map.rowLabels : map.columnLabels)
        text.labels.push_back(ToUtf8(label));
    // The labels are filled before this check, so an axis without a parameter still carries its
    // labels.
    if (!text.parameter)
        return text;
    text.name = ToUtf8(text.parameter->name);
    if (const UnitDef* pUnit = text.parameter->unit) {
        text.metricUnit = ToUtf8(pUnit->metricName);
        text.imperialUnit = ToUtf8(pUnit->imperialName);
        // Only the offset and the scale are copied; the reciprocal term has no place in
        // MapAxisText.
        text.imperialOffset = pUnit->coefficients[COEF_OFFSET];
        text.imperialScale = pUnit->coefficients[COEF_SCALE];
    }
    return text;
}

DefString MapAxisTitle(const ParameterDef* pAxis, bool bImperial)
{
    if (!pAxis)
        return DefString();
    DefString title = pAxis->name;
    if (pAxis->unit)
        title += u" - " + pAxis->unit->Label(bImperial);
    return title;
}

DefString MapCellTitle(const MemoryMapDef& map, bool bImperial)
{
    if (!map.cell)
        return DefString();
    // A unit label made only of spaces counts as blank, so the title is just the name, for example
    // "Ignition" rather than "Ignition -  ".
    const bool bBlankUnit =
        !map.cell->unit || map.cell->unit->Label(bImperial).find_first_not_of(u' ') == DefString::npos;
    return bBlankUnit ? map.cell->name : MapAxisTitle(map.cell, bImperial);
}

std::string FormatMapCellValue(const ParameterDef& cell, float value, bool bImperial)
{
    return FormatStepValue(value, GetValueRange(cell, bImperial).step, cell.decimals);
}

float MetricValue(const ParameterDef& parameter, float shown, bool bImperial)
{
    return parameter.unit && bImperial ? parameter.unit->ToMetric(shown) : shown;
}

MapReadText DescribeMapRead(const MemoryMapDef& map, std::span<const std::optional<std::uint8_t>> bytes,
                            bool bImperial)
{
    MapReadText text;
    text.name = ToUtf8(map.name);
    text.rowTitle = ToUtf8(MapAxisTitle(map.rowAxis, bImperial));
    text.columnTitle = ToUtf8(MapAxisTitle(map.columnAxis, bImperial));
    text.cellTitle = ToUtf8(MapCellTitle(map, bImperial));
    for (const DefString& label : map.rowLabels)
        text.rowLabels.push_back(ToUtf8(label));
    for (const DefString& label : map.columnLabels)
        text.columnLabels.push_back(ToUtf8(label));
    text.cells.reserve(bytes.size());
    // The step is worked out once for the whole read, since every cell shares the same cell
    // parameter.
    const float step = map.cell ? GetValueRange(*map.cell, bImperial).step : 0.0f;
    // A missing byte, or a map without a cell parameter, gives an empty text, so cells stay
    // matched to bytes by position.
    for (const std::optional<std::uint8_t>& byte : bytes)
        text.cells.push_back(byte && map.cell
                                 ? FormatStepValue(map.cell->RawToValue(*byte, bImperial), step, map.cell->decimals)
                                 : std::string());
    return text;
}
