// One channel against another, coloured by a third, over a time range,
// reduced to at most one point per cell of a grid the size of the plot in
// pixels: a million rows become what the screen can show, and a cell's
// colour is the mean of its rows' colour values (the mean air/fuel ratio at
// that speed and load).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

struct ScatterPoint {
    double x = 0.0;
    double y = 0.0;
    double colour = 0.0;    // NaN when no colour channel or no colour value
    std::size_t rows = 0;   // rows in the cell
};

struct ScatterInput {
    std::span<const double> times;
    std::span<const double> xs;
    std::span<const double> ys;
    std::span<const double> colours;  // empty: no colour channel
    double from = 0.0;
    double to = 0.0;
};

// Rows in [from, to] with an x and a y value, binned on cellsX x cellsY
// cells spanning their x and y ranges. Points are the cells' mean x, y and
// colour.
std::vector<ScatterPoint> BinScatter(const ScatterInput& input, int cellsX, int cellsY);
