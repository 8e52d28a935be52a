/*
 * Puts axis labels into rows greedily. Labels are visited by left edge, with ties kept in input
 * order. Each row remembers its last label, and a label takes the lowest row whose last label ends
 * at least gapPixels before it.
 */
#include "logfile/LabelRows.h"

#include <algorithm>
#include <limits>
#include <numeric>

std::vector<AxisLabelPlace> PlaceAxisLabels(const std::vector<AxisLabel>& labels, int rows, double gapPixels,
                                            double minWidthPixels)
{
    std::vector<AxisLabelPlace> places(labels.size());
    std::vector<std::size_t> order(labels.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return labels[a].left < labels[b].left; });

    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    // There is at least one row even when rows is zero or negative.
    std::vector<std::size_t> lastInRow(static_cast<std::size_t>(std::max(rows, 1)), NONE);
    const auto rowEnd = [&](std::size_t row) {
        const std::size_t k = lastInRow[row];
        // Uses the placed width, which may already have been cut. An empty row ends at minus
        // infinity.
        return k == NONE ? -std::numeric_limits<double>::infinity() : labels[k].left + places[k].width;
    };
    for (std::size_t i : order) {
        const AxisLabel& label = labels[i];
        std::size_t row = 0;
        // With a gap of 4, a row ending at 100 cannot take a label at 103, since 104 > 103.
        while (row < lastInRow.size() && rowEnd(row) + gapPixels > label.left)
            ++row;
        if (row == lastInRow.size()) {
            // No free row: shorten the label that ends first.
            row = 0;
            for (std::size_t r = 1; r < lastInRow.size(); ++r)
                if (rowEnd(r) < rowEnd(row))
                    row = r;
            AxisLabelPlace& cut = places[lastInRow[row]];
            // With the earlier label at 50, the new one at 120 and a gap of 4, the earlier label
            // keeps a width of 66. Below minWidthPixels it is hidden instead.
            cut.width = std::max(0.0, label.left - gapPixels - labels[lastInRow[row]].left);
            if (cut.width < minWidthPixels)
                cut.width = 0.0;
        }
        places[i] = {static_cast<int>(row), label.width};
        lastInRow[row] = i;
    }
    return places;
}
