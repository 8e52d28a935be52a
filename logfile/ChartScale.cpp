#include "logfile/ChartScale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

// Margin left above and below the data, as a share of its span.
constexpr double DATA_MARGIN_SHARE = 0.08;
// A channel's last decimal times this is the least span it is drawn over.
constexpr double RESOLUTION_STEPS_IN_MIN_SPAN = 10.0;
// Value ticks a strip shows at the least, however short it is.
constexpr double MIN_TICKS_PER_STRIP = 2.0;

struct UnitSpan {
    std::string_view unit;
    double span;
};

// Spans that show a meaningful change of the quantity, for the units of the
// definitions and of the wideband inputs; the imperial ones match their
// metric partners (10 °C is 18 °F, 10 kPa 1.45 psi, 5 g/s 40 lb/hr).
constexpr std::array UNIT_SPANS{
    UnitSpan{"RPM", 500.0},  UnitSpan{"V", 1.0},       UnitSpan{"mV", 100.0},   UnitSpan{"\xC2\xB0" "C", 10.0},
    UnitSpan{"\xC2\xB0" "F", 20.0}, UnitSpan{"%", 10.0}, UnitSpan{"\xC2\xB0" "BTDC", 5.0},
    UnitSpan{"\xC2\xB0", 5.0}, UnitSpan{"ms", 1.0},    UnitSpan{"g/rev", 0.2},  UnitSpan{"kph", 10.0},
    UnitSpan{"km/h", 10.0},  UnitSpan{"mph", 5.0},     UnitSpan{"g/s", 5.0},    UnitSpan{"lb/hr", 40.0},
    UnitSpan{"kPa", 10.0},   UnitSpan{"psig", 1.5},    UnitSpan{"psi", 1.5},    UnitSpan{"bar", 0.1},
    UnitSpan{"AFR", 1.0},    UnitSpan{"lambda", 0.1},  UnitSpan{"on/off", 1.0},
};

// The 1, 2 or 5 times a power of ten that is largest but not over limit.
double LargestStepNotOver(double limit)
{
    const double decade = std::pow(10.0, std::floor(std::log10(limit)));
    for (double mantissa : {5.0, 2.0, 1.0})
        if (mantissa * decade <= limit * (1 + 1e-9))
            return mantissa * decade;
    return decade;
}

bool SameUnit(std::string_view a, std::string_view b)
{
    // Logs of other programs write "rpm" or "Afr" as well.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

double MinimumValueSpan(const std::string& unit, int decimals)
{
    double span = RESOLUTION_STEPS_IN_MIN_SPAN * std::pow(10.0, -std::max(decimals, 0));
    for (const UnitSpan& known : UNIT_SPANS)
        if (SameUnit(unit, known.unit))
            span = std::max(span, known.span);
    return span;
}

std::pair<double, double> ValueAxisRange(double lo, double hi, double minSpan)
{
    if (hi < lo)
        std::swap(lo, hi);
    const double margin = (hi - lo) * DATA_MARGIN_SHARE;
    lo -= margin;
    hi += margin;
    // A flat line without a span of its own still gets some room.
    minSpan = minSpan > 0.0 ? minSpan : 1.0;
    if (hi - lo < minSpan) {
        const double centre = (lo + hi) / 2;
        lo = centre - minSpan / 2;
        hi = centre + minSpan / 2;
    }
    return {lo, hi};
}

double ValueTickStep(double span, double pixels, double minGapPixels, int decimals)
{
    const double resolution = std::pow(10.0, -std::max(decimals, 0));
    if (!(span > 0.0) || !(pixels > 0.0) || !std::isfinite(span))
        return resolution;
    const double least = std::max(span * minGapPixels / pixels, resolution);
    // A step of half the span at most puts two ticks in every range, so a
    // short strip still has a scale to read; labels then stand closer.
    const double most = std::max(span / MIN_TICKS_PER_STRIP, resolution);
    double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (;;) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double step = mantissa * decade;
            // A hair of rounding in the powers of ten must not skip a step.
            if (step >= least * (1 - 1e-9)) {
                if (step <= most * (1 + 1e-9))
                    return std::max(step, resolution);
                return std::max(LargestStepNotOver(most), resolution);
            }
        }
        decade *= 10.0;
    }
}
