// How a strip scales its value axis: the smallest span it shows for a
// channel, the range around the data, and a tick step whose labels neither
// crowd each other nor need more digits than the channel has.
#pragma once

#include <string>
#include <utility>

// The smallest value span a strip shows for a channel: a span that suits its
// unit where the unit is known (1 V, 10 °C, 500 RPM), and never less than ten
// steps of its resolution (its last decimal). Noise of a step or two then
// stays a thin band instead of a full-height sawtooth.
double MinimumValueSpan(const std::string& unit, int decimals);

// The value range of a strip whose data lie in [lo, hi]: a margin around the
// data, widened to minSpan about the data's centre where it is narrower.
std::pair<double, double> ValueAxisRange(double lo, double hi, double minSpan);

// The step between value ticks over `span` drawn on `pixels`: 1, 2 or 5
// times a power of ten, so that ticks stand at least minGapPixels apart and
// every tick is a multiple of the last decimal (labels with that many decimals
// are exact and distinct). Never more than half the span, so that every
// range shows two ticks at least, closer than minGapPixels where it must.
double ValueTickStep(double span, double pixels, double minGapPixels, int decimals);
