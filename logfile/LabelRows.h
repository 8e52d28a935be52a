// Where text labels along an axis go so that none covers another, such as
// the "Recording" and "Stopped" marks of a chart: each label keeps its place
// along the axis and takes the first row in which it clears the labels before
// it. When every row is taken, the label that ends first is cut short before
// the new one (or dropped when too little of it is left), so the later label
// always reads in full.
#pragma once

#include <vector>

struct AxisLabel {
    double left = 0.0;   // pixels along the axis
    double width = 0.0;  // pixels the whole text needs
};

struct AxisLabelPlace {
    int row = 0;
    double width = 0.0;  // room the text may take; 0 when it is not shown
};

// One place per label, in the order given; rows at least 1.
std::vector<AxisLabelPlace> PlaceAxisLabels(const std::vector<AxisLabel>& labels, int rows, double gapPixels,
                                            double minWidthPixels);
