/*
 * Rows are first narrowed to the time range by binary search, which needs `times` in rising order.
 * Their x and y extremes then set the grid. A second pass adds each row's x, y and colour into its
 * cell's sums, and the non-empty cells become points holding their means. The grid is as large as
 * the plot, so the output is bounded by the cell count, however many rows there are.
 */
#include "logfile/ScatterBins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Cell {
    std::size_t rows = 0;
    double sumX = 0.0, sumY = 0.0, sumColour = 0.0;
    std::size_t colourRows = 0;
};

// Maps v in [lo, hi] to a cell 0..cells-1. For lo 0, hi 10 and 4 cells, v 5 gives 2, while v 10
// gives 4 and is clamped to 3. A range of one value (hi == lo) puts every row in cell 0.
std::size_t CellIndex(double v, double lo, double hi, int cells)
{
    if (hi <= lo)
        return 0;
    const auto index = static_cast<long long>((v - lo) / (hi - lo) * cells);
    return static_cast<std::size_t>(std::clamp<long long>(index, 0, cells - 1));
}

}  // namespace

std::vector<ScatterPoint> BinScatter(const ScatterInput& input, int cellsX, int cellsY)
{
    cellsX = std::max(cellsX, 1);
    cellsY = std::max(cellsY, 1);
    // The shortest span bounds every index, so no array is read past its end; colours limit it
    // only when present.
    std::size_t size = std::min({input.times.size(), input.xs.size(), input.ys.size()});
    const bool coloured = !input.colours.empty();
    if (coloured)
        size = std::min(size, input.colours.size());
    const auto begin = input.times.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(size);
    // from and to may come in either order; both ends are included.
    const auto first = static_cast<std::size_t>(std::lower_bound(begin, end, std::min(input.from, input.to)) - begin);
    const auto last = static_cast<std::size_t>(std::upper_bound(begin, end, std::max(input.from, input.to)) - begin);

    double xLo = std::numeric_limits<double>::infinity(), xHi = -xLo, yLo = xLo, yHi = -xLo;
    for (std::size_t i = first; i < last; ++i) {
        if (std::isnan(input.xs[i]) || std::isnan(input.ys[i]))
            continue;
        xLo = std::min(xLo, input.xs[i]), xHi = std::max(xHi, input.xs[i]);
        yLo = std::min(yLo, input.ys[i]), yHi = std::max(yHi, input.ys[i]);
    }
    // The extremes stay at +inf and -inf when no row in range has both x and y, so there is no
    // grid to build.
    if (xLo > xHi)
        return {};

    std::vector<Cell> cells(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsY));
    for (std::size_t i = first; i < last; ++i) {
        const double x = input.xs[i], y = input.ys[i];
        if (std::isnan(x) || std::isnan(y))
            continue;
        Cell& cell = cells[CellIndex(y, yLo, yHi, cellsY) * static_cast<std::size_t>(cellsX) +
                           CellIndex(x, xLo, xHi, cellsX)];
        ++cell.rows;
        cell.sumX += x;
        cell.sumY += y;
        // A row without a colour value still counts toward x, y and rows, but the colour mean is
        // taken only over rows that have one.
        if (coloured && !std::isnan(input.colours[i])) {
            cell.sumColour += input.colours[i];
            ++cell.colourRows;
        }
    }
    std::vector<ScatterPoint> points;
    // Points come out row-major, by y cell and then by x cell, and empty cells are left out.
    for (const Cell& cell : cells) {
        if (cell.rows == 0)
            continue;
        const double n = static_cast<double>(cell.rows);
        const double colour = cell.colourRows > 0 ? cell.sumColour / static_cast<double>(cell.colourRows)
                                                  : std::numeric_limits<double>::quiet_NaN();
        points.push_back({cell.sumX / n, cell.sumY / n, colour, cell.rows});
    }
    return points;
}
