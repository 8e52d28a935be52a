// Which cell of a table a value falls into, for a table whose axis is labelled
// with numbers (a learned map's engine speeds and loads, breakpoints typed by
// the user). Each label is the centre of its cell; the boundary between two
// neighbouring cells lies halfway between their labels, and a value exactly on
// a boundary belongs to the higher cell. A value below the first label falls
// in the first cell, one above the last label in the last cell: the control
// unit itself files such operating points under its outermost cells.
//
// The live marker of the memory map view and the log tables of the viewer and
// `vorneth-cli log table` all bin by this one rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CAxisBins {
public:
    // Cells centred on these numbers, which must increase strictly (and be
    // finite); none otherwise.
    static std::optional<CAxisBins> FromCentres(std::vector<double> centres);
    // Cells centred on the numbers the labels spell ("1075", " 42.5 "); none
    // when a label is no number ("Idle") or they do not increase.
    static std::optional<CAxisBins> FromLabels(const std::vector<std::string>& labels);

    // The cell of value, 0 to Size() - 1; -1 for NaN.
    int Cell(double value) const;

    int Size() const { return static_cast<int>(m_centres.size()); }
    const std::vector<double>& Centres() const { return m_centres; }
    // Boundary k lies between cells k and k + 1.
    const std::vector<double>& Boundaries() const { return m_boundaries; }

private:
    explicit CAxisBins(std::vector<double> centres);

    std::vector<double> m_centres;
    std::vector<double> m_boundaries;
};

// The number an axis label or a typed breakpoint spells: a decimal number with
// a point, blanks around it allowed; none for anything else.
std::optional<double> ParseAxisNumber(std::string_view text);
