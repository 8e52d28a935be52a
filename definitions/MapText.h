// What a memory map says in plain text and numbers, for the views and the
// command line: its axes (parameter, labels, the unit in both unit systems),
// for binning live values or logs on its cells, and a read of its cells as
// texts, for exporting it. A map's labels are in the definitions' own
// (metric) units; a value shown in imperial units is turned back into metric
// ones before it is placed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "definitions/Definitions.h"

enum class MapAxis { Rows, Columns };

struct MapAxisText {
    const ParameterDef* parameter = nullptr;  // none: the map names no parameter here
    std::string name;                          // the parameter's name, UTF-8
    std::vector<std::string> labels;           // UTF-8
    std::string metricUnit;                    // empty without a unit
    std::string imperialUnit;
    // imperial = metric × scale + offset
    double imperialOffset = 0.0;
    double imperialScale = 1.0;
};

MapAxisText DescribeMapAxis(const MemoryMapDef& map, MapAxis axis);

// "Engine Speed - RPM": the parameter's name and, when it has one, " - " and
// its unit in the unit system in force; empty without a parameter.
DefString MapAxisTitle(const ParameterDef* pAxis, bool bImperial);

// What a map's cells are: the cell parameter's name and, when it has a unit
// that is not blank, " - " and its label; empty without a cell parameter.
DefString MapCellTitle(const MemoryMapDef& map, bool bImperial);

// A value as the live data list shows it (imperial units when bImperial)
// in the definitions' metric units.
float MetricValue(const ParameterDef& parameter, float shown, bool bImperial);

// A cell's value as a map shows it: with the cell parameter's decimals, and
// more where its raw steps need them, so the text is the value the control
// unit holds (12.25 in steps of 0.25, not 12.2). Only map cells do this; the
// live data list and the log keep the parameter's decimals.
std::string FormatMapCellValue(const ParameterDef& cell, float value, bool bImperial);

// A read of a map's cells as the map view shows them: titles, labels, and
// each cell's value text by FormatMapCellValue (empty where no byte came).
struct MapReadText {
    std::string name;
    std::string rowTitle;
    std::string columnTitle;
    std::string cellTitle;
    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    std::vector<std::string> cells;  // row after row
};

// bytes: one per cell, row after row, as the control unit holds them.
MapReadText DescribeMapRead(const MemoryMapDef& map, std::span<const std::optional<std::uint8_t>> bytes,
                            bool bImperial);
