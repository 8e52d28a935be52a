/*
 * Keeps the latest value of the row axis and of the column axis, turns the pair into a map cell
 * through the two CAxisBins, and records the cells left behind in a trail that fades over
 * TRAIL_MS. m_last and the trail change only in OnValue, which also reports whether the cell
 * moved. The queries work the cell out again from the stored values at the caller's nowMs, so a
 * value that ages out removes the cell without any call. SetMap resets everything.
 */
#include "views/EngineCell.h"

#include <algorithm>
#include <cmath>

#include "definitions/Definitions.h"
#include "definitions/MapText.h"
#include "live/FreshnessRule.h"

void CEngineCell::SetMap(const MemoryMapDef* pMap)
{
    *this = CEngineCell();
    if (!pMap || !pMap->rowAxis || !pMap->columnAxis)
        return;
    m_rows = CAxisBins::FromLabels(DescribeMapAxis(*pMap, MapAxis::Rows).labels);
    m_columns = CAxisBins::FromLabels(DescribeMapAxis(*pMap, MapAxis::Columns).labels);
    // Unless the labels of both axes yield bins, the axis pointers stay null and every later
    // OnValue returns false.
    if (!CanPlace())
        return;
    m_pRowAxis = pMap->rowAxis;
    m_pColumnAxis = pMap->columnAxis;
}

bool CEngineCell::OnValue(const ParameterDef* pParam, float value, bool bImperial, std::int64_t nowMs)
{
    if (!CanPlace() || !pParam || (pParam != m_pRowAxis && pParam != m_pColumnAxis))
        return false;
    // A parameter may be both axes of a map; each axis takes it.
    for (AxisValue* pAxis : {pParam == m_pRowAxis ? &m_rowValue : nullptr,
                             pParam == m_pColumnAxis ? &m_columnValue : nullptr}) {
        if (pAxis)
            *pAxis = {value, MetricValue(*pParam, value, bImperial), nowMs, pAxis->periodMs};
    }
    DropOldTrail(nowMs);
    const std::optional<MapCell> cell = CellOf(nowMs);
    // An unchanged cell leaves the trail alone. No cell, with an axis stale, also leaves m_last as
    // it was, so the cell before a gap enters the trail only once a new cell appears.
    if (!cell || cell == m_last)
        return false;
    if (m_last)
        m_trail.push_back({*m_last, nowMs});
    // The new cell leaves the trail because the engine is now in it. A cell is removed from the
    // trail when it becomes current, so it is in the trail at most once and TrailStrength can stop
    // at the first match.
    std::erase_if(m_trail, [&](const TrailEntry& entry) { return entry.cell == *cell; });
    m_last = cell;
    return true;
}

void CEngineCell::Forget(const ParameterDef* pParam)
{
    if (pParam && pParam == m_pRowAxis)
        m_rowValue = {.periodMs = m_rowValue.periodMs};
    if (pParam && pParam == m_pColumnAxis)
        m_columnValue = {.periodMs = m_columnValue.periodMs};
}

void CEngineCell::SetSamplingPeriodMs(const ParameterDef* pParam, std::uint32_t periodMs)
{
    if (pParam && pParam == m_pRowAxis)
        m_rowValue.periodMs = periodMs;
    if (pParam && pParam == m_pColumnAxis)
        m_columnValue.periodMs = periodMs;
}

bool CEngineCell::IsFresh(const AxisValue& value, std::int64_t nowMs) const
{
    return value.atMs && !std::isnan(value.shown) &&
           CFreshnessRule::IsAgeFresh(ValueSource::EcuParameter, value.periodMs, nowMs - *value.atMs);
}

std::optional<float> CEngineCell::FreshValue(const ParameterDef* pParam, std::int64_t nowMs) const
{
    if (!pParam)
        return std::nullopt;
    const AxisValue* pValue = pParam == m_pRowAxis ? &m_rowValue : pParam == m_pColumnAxis ? &m_columnValue : nullptr;
    if (!pValue || !IsFresh(*pValue, nowMs))
        return std::nullopt;
    return pValue->shown;
}

std::optional<MapCell> CEngineCell::CellOf(std::int64_t nowMs) const
{
    if (!CanPlace() || !IsFresh(m_rowValue, nowMs) || !IsFresh(m_columnValue, nowMs))
        return std::nullopt;
    const int row = m_rows->Cell(m_rowValue.metric);
    const int column = m_columns->Cell(m_columnValue.metric);
    // A negative index from either axis gives no cell.
    if (row < 0 || column < 0)
        return std::nullopt;
    return MapCell{row, column};
}

std::optional<MapCell> CEngineCell::Cell(std::int64_t nowMs) const
{
    return CellOf(nowMs);
}

double CEngineCell::TrailStrength(const MapCell& cell, std::int64_t nowMs) const
{
    if (CellOf(nowMs) == cell)
        return 0.0;
    for (const TrailEntry& entry : m_trail) {
        if (entry.cell == cell) {
            const double age = static_cast<double>(nowMs - entry.leftAtMs);
            // For example, a cell left 1000 ms ago gives 1 - 1000/5000 = 0.8. A negative age, from
            // a clock that went back, gives 0.
            return age < 0.0 || age >= TRAIL_MS ? 0.0 : 1.0 - age / TRAIL_MS;
        }
    }
    return 0.0;
}

bool CEngineCell::HasAnythingToDraw(std::int64_t nowMs) const
{
    if (CellOf(nowMs))
        return true;
    return std::any_of(m_trail.begin(), m_trail.end(),
                       [&](const TrailEntry& entry) { return nowMs - entry.leftAtMs < TRAIL_MS; });
}

std::vector<MapCell> CEngineCell::TrailCells() const
{
    std::vector<MapCell> cells;
    cells.reserve(m_trail.size() + 1);
    for (const TrailEntry& entry : m_trail)
        cells.push_back(entry.cell);
    // The last placed cell is included even when it is no longer current, so it is redrawn without
    // its highlight.
    if (m_last)
        cells.push_back(*m_last);
    return cells;
}

void CEngineCell::DropOldTrail(std::int64_t nowMs)
{
    // Entries TRAIL_MS old or older go. This runs only in OnValue, so TrailStrength and
    // HasAnythingToDraw check the age themselves.
    std::erase_if(m_trail, [&](const TrailEntry& entry) { return nowMs - entry.leftAtMs >= TRAIL_MS; });
}
