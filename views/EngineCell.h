// Where the engine is on a map now: the latest values of the map's two axis
// parameters, as the live data list shows them, placed on the map's cells by
// the rule of logfile/AxisBins.h, and the cells it passed through in the last
// few seconds. A value counts only while it is fresh by the one freshness
// rule (live/FreshnessRule.h) for its parameter's sampling period, and not
// once the list showed the row empty. Without a fresh value of both axes
// there is no cell.
//
// Plain C++ over a millisecond clock the caller passes in, so that tests
// step time as they like.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "logfile/AxisBins.h"

struct MemoryMapDef;
struct ParameterDef;

struct MapCell {
    int row = 0;
    int column = 0;
    bool operator==(const MapCell&) const = default;
};

class CEngineCell {
public:
    // How long a visited cell stays shaded, fading.
    static constexpr std::int64_t TRAIL_MS = 5000;

    // Follows the axes of map: numeric labels and both axis parameters are
    // needed, else (or with none) there is never a cell. Forgets all values.
    void SetMap(const MemoryMapDef* pMap);
    // The map can show the engine's cell at all.
    bool CanPlace() const { return m_rows.has_value() && m_columns.has_value(); }
    const ParameterDef* RowAxis() const { return m_pRowAxis; }
    const ParameterDef* ColumnAxis() const { return m_pColumnAxis; }

    // A value the list showed at nowMs, in the unit system bImperial; NaN
    // when the list emptied the row (stale, link gone): the axis has no
    // value then. Values of other parameters are ignored. True when the
    // engine's cell changed.
    bool OnValue(const ParameterDef* pParam, float value, bool bImperial, std::int64_t nowMs);
    // An axis parameter is no longer polled: its value goes at once.
    void Forget(const ParameterDef* pParam);
    // How often pParam is sampled now (the list's walk says): its value ages by it.
    void SetSamplingPeriodMs(const ParameterDef* pParam, std::uint32_t periodMs);

    // The value of an axis parameter as shown, while fresh.
    std::optional<float> FreshValue(const ParameterDef* pParam, std::int64_t nowMs) const;
    // The cell of the fresh values; none without both.
    std::optional<MapCell> Cell(std::int64_t nowMs) const;
    // Shading of a cell left within TRAIL_MS, from 1 (just left) to 0; 0 for
    // the others and for the cell the engine is in.
    double TrailStrength(const MapCell& cell, std::int64_t nowMs) const;
    // Whether anything is still to be drawn (a cell, a shaded trail): the
    // view redraws while it is.
    bool HasAnythingToDraw(std::int64_t nowMs) const;
    // The cells of the trail, for redrawing them.
    std::vector<MapCell> TrailCells() const;

private:
    struct AxisValue {
        float shown = 0.0f;  // as the list shows it
        double metric = 0.0; // in the labels' units
        std::optional<std::int64_t> atMs;
        std::uint32_t periodMs = 0;  // its parameter's sampling period
    };
    struct TrailEntry {
        MapCell cell;
        std::int64_t leftAtMs = 0;
    };
    bool IsFresh(const AxisValue& value, std::int64_t nowMs) const;
    std::optional<MapCell> CellOf(std::int64_t nowMs) const;
    void DropOldTrail(std::int64_t nowMs);

    const ParameterDef* m_pRowAxis = nullptr;
    const ParameterDef* m_pColumnAxis = nullptr;
    std::optional<CAxisBins> m_rows;
    std::optional<CAxisBins> m_columns;
    AxisValue m_rowValue;
    AxisValue m_columnValue;
    // The cell the values placed last, and the cells left before it.
    std::optional<MapCell> m_last;
    std::vector<TrailEntry> m_trail;
};
