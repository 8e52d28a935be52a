#include "views/HeatScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// ColorBrewer RdBu (11 classes), from the blue end to the red end, with its
// middle class made pure white so that 0 reads as "no change".
constexpr std::array<QRgb, 11> DIVERGING = {0x053061, 0x2166ac, 0x4393c3, 0x92c5de, 0xd1e5f0, 0xffffff,
                                            0xfddbc7, 0xf4a582, 0xd6604d, 0xb2182b, 0x67001f};
// ColorBrewer YlOrRd (9 classes), light to dark.
constexpr std::array<QRgb, 9> SEQUENTIAL = {0xffffcc, 0xffeda0, 0xfed976, 0xfeb24c, 0xfd8d3c,
                                            0xfc4e2a, 0xe31a1c, 0xbd0026, 0x800026};

template <std::size_t N>
QColor Interpolate(const std::array<QRgb, N>& anchors, double position)
{
    position = std::clamp(position, 0.0, 1.0);
    const double at = position * (N - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(at), N - 2);
    const double t = at - static_cast<double>(i);
    const QColor a(anchors[i]);
    const QColor b(anchors[i + 1]);
    auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// WCAG relative luminance of an sRGB colour.
double Luminance(const QColor& colour)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The share of values at each end that a trimmed scale leaves beyond it.
constexpr double TRIM_SHARE = 0.02;

}  // namespace

CHeatScale CHeatScale::ForValues(std::span<const std::optional<double>> values, bool bDiverging, bool bTrimmed)
{
    CHeatScale scale;
    scale.m_bDiverging = bDiverging;
    std::vector<double> sorted;
    for (const std::optional<double>& value : values)
        if (value && std::isfinite(*value))
            sorted.push_back(*value);
    if (sorted.empty())
        return scale;
    std::sort(sorted.begin(), sorted.end());
    scale.m_bEmpty = false;
    auto ends = [&](double lowShare, double highShare) {
        // Nearest rank: the smallest value with at least that share at or below it.
        const std::size_t n = sorted.size();
        auto rank = [n](double share) {
            return std::min(n - 1, static_cast<std::size_t>(std::max(1.0, std::ceil(share * double(n)))) - 1);
        };
        double lo = sorted[rank(lowShare)];
        double hi = sorted[rank(highShare)];
        if (bDiverging) {
            const double magnitude = std::max(std::abs(lo), std::abs(hi));
            lo = -magnitude;
            hi = magnitude;
        }
        return std::make_pair(lo, hi);
    };
    std::tie(scale.m_low, scale.m_high) = ends(0.0, 1.0);
    if (bTrimmed) {
        const auto [lo, hi] = ends(TRIM_SHARE, 1.0 - TRIM_SHARE);
        if (hi > lo || scale.m_high <= scale.m_low) {
            scale.m_low = lo;
            scale.m_high = hi;
        }
    }
    for (double value : sorted) {
        scale.m_nBelow += value < scale.m_low ? 1 : 0;
        scale.m_nAbove += value > scale.m_high ? 1 : 0;
    }
    return scale;
}

QColor CHeatScale::Colour(double value) const
{
    // All values alike: the middle of a diverging scale (0), the low end of
    // a sequential one.
    const double span = m_high - m_low;
    const double position = span > 0.0 ? (value - m_low) / span : (m_bDiverging ? 0.5 : 0.0);
    return ColourAt(position);
}

QColor CHeatScale::ColourAt(double position) const
{
    return m_bDiverging ? Interpolate(DIVERGING, position) : Interpolate(SEQUENTIAL, position);
}

QColor CHeatScale::TextColour(const QColor& background)
{
    // The contrast ratio against black, (L + 0.05) / 0.05, and against white,
    // 1.05 / (L + 0.05), are equal at L = 0.179.
    constexpr double EQUAL_CONTRAST_LUMINANCE = 0.179;
    return Luminance(background) > EQUAL_CONTRAST_LUMINANCE ? QColor(Qt::black) : QColor(Qt::white);
}
