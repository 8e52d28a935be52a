#include "logfile/AxisBins.h"

#include <algorithm>
#include <cmath>

#include "logfile/LogText.h"

CAxisBins::CAxisBins(std::vector<double> centres) : m_centres(std::move(centres))
{
    m_boundaries.reserve(m_centres.size() > 0 ? m_centres.size() - 1 : 0);
    for (std::size_t k = 0; k + 1 < m_centres.size(); ++k)
        m_boundaries.push_back(m_centres[k] + (m_centres[k + 1] - m_centres[k]) / 2.0);
}

std::optional<CAxisBins> CAxisBins::FromCentres(std::vector<double> centres)
{
    if (centres.empty())
        return std::nullopt;
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (!std::isfinite(centres[k]) || (k > 0 && !(centres[k] > centres[k - 1])))
            return std::nullopt;
    }
    return CAxisBins(std::move(centres));
}

std::optional<CAxisBins> CAxisBins::FromLabels(const std::vector<std::string>& labels)
{
    std::vector<double> centres;
    centres.reserve(labels.size());
    for (const std::string& label : labels) {
        const std::optional<double> number = ParseAxisNumber(label);
        if (!number)
            return std::nullopt;
        centres.push_back(*number);
    }
    return FromCentres(std::move(centres));
}

int CAxisBins::Cell(double value) const
{
    if (std::isnan(value))
        return -1;
    // The boundaries at or below the value: on a boundary counts as above it,
    // so the value goes to the higher cell.
    return static_cast<int>(std::upper_bound(m_boundaries.begin(), m_boundaries.end(), value) - m_boundaries.begin());
}

std::optional<double> ParseAxisNumber(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    // Quotes belong to CSV fields, not to labels; a comma is no decimal point here.
    if (trimmed.empty() || trimmed.front() == '"')
        return std::nullopt;
    double value = 0.0;
    int decimals = 0;
    if (!ParseNumber(trimmed, false, value, decimals))
        return std::nullopt;
    return value;
}
