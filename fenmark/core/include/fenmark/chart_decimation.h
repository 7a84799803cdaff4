#pragma once

#include "fenmark/curve_text.h"

#include <span>
#include <vector>

namespace fenmark {

// The points the chart draws for the X range [from, to] on `columns` pixel columns, from a curve ordered
// by X. A long curve is thinned to the lowest and the highest point of each column, in their order, so no
// peak is lost; the nearest point outside each end is kept so the line runs on to the plot's edges. A
// range holding no more points than four per column is returned as it is.
std::vector<CurvePoint> pointsToDraw(std::span<const CurvePoint> curve, double from, double to, int columns);

// Whether a curve is ordered by X, as the thinning and the cursor need it.
bool orderedByX(std::span<const CurvePoint> curve);

} // namespace fenmark
