// Heat colours for the cells of a table: a diverging scale centred on 0 for
// values that can be negative (spark trims: blue below, white at 0, red
// above) and a sequential one for the others (knock counts: pale yellow at
// the low end, dark red at the high one). Both are ColorBrewer schemes chosen
// for readers with any common kind of colour blindness (RdBu and YlOrRd): they
// vary in lightness as well as in hue. Text on a cell stays readable: dark on
// light colours, light on dark ones.
#pragma once

#include <QColor>

#include <optional>
#include <span>

class CHeatScale {
public:
    // The scale for these values: diverging around 0, out to the largest
    // magnitude, when bDiverging; sequential from the smallest to the
    // largest otherwise. Values that are not there (none) take no part.
    // With bTrimmed the ends are the 2nd and 98th percentiles (nearest rank)
    // instead, so that a few far-off values do not wash the others out;
    // where those coincide while the values differ, the whole range holds.
    static CHeatScale ForValues(std::span<const std::optional<double>> values, bool bDiverging,
                                bool bTrimmed = false);

    // The colour of a value; values beyond the ends take the end colours.
    QColor Colour(double value) const;
    // Black or white, whichever reads better on background.
    static QColor TextColour(const QColor& background);
    // The colour at a position from 0 (low end) to 1 (high end).
    QColor ColourAt(double position) const;

    bool IsDiverging() const { return m_bDiverging; }
    double Low() const { return m_low; }
    double High() const { return m_high; }
    // Whether any value was given at all.
    bool IsEmpty() const { return m_bEmpty; }
    // How many values lie beyond each end (and take its colour).
    int CountBelow() const { return m_nBelow; }
    int CountAbove() const { return m_nAbove; }

private:
    bool m_bDiverging = false;
    bool m_bEmpty = true;
    double m_low = 0.0;
    double m_high = 0.0;
    int m_nBelow = 0;
    int m_nAbove = 0;
};
