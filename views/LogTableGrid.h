// A log binned on two axes, as a grid of heat-coloured cells: each cell shows
// a statistic of its samples; cells with fewer samples than the chosen least
// number are faded, as their figures say little; hovering a cell shows its
// count, minimum, maximum and mean. Read-only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "logfile/LogTable.h"
#include "views/GridCtrl.h"
#include "views/HeatScale.h"

// What the grid shows of a log table, beside the table itself.
struct LogTableShown {
    TableStatistic statistic = TableStatistic::Mean;
    int valueDecimals = 0;  // of the value channel
    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    QString rowTitle;
    QString columnTitle;
    std::size_t minSamples = 5;
};

class CLogTableGrid : public CGridCtrl {
public:
    explicit CLogTableGrid(QWidget* pParent = nullptr);

    void SetTable(const LogTable& table, const LogTableShown& shown);
    // No table: no cells, no titles.
    void Clear();

    const CHeatScale& Scale() const { return m_scale; }
    int StatisticDecimals() const { return m_nDecimals; }
    // Whether a data cell is faded for having too few samples.
    bool IsFaded(int row, int col) const;

    void StyleCell(int row, int col, QStyleOptionViewItem& option) const override;
    void PaintCellOverlay(QPainter& painter, const QRect& rect, int row, int col) const override;

protected:
    bool OnBeginCellEdit(const GridEditInfo& info) override;

private:
    std::optional<int> DataIndex(int row, int col) const;

    std::vector<std::optional<double>> m_figures;  // row after row
    std::vector<std::size_t> m_counts;
    std::size_t m_minSamples = 0;
    int m_nDecimals = 0;
    CHeatScale m_scale;
};
