// How wide the main window and the live list open beside the live chart: the
// list first gets the width of its columns, so its values stay in view, and
// the chart takes what remains.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "app/MainFrame.h"

namespace {

// Room the chart needs to show a time window of samples and its cursor table.
constexpr int CHART_MIN_WIDTH_PX = 560;
// Room beside the widest unit, as the other columns have beside their texts.
constexpr int UNITS_MARGIN_PX = 8;
// Height of a first window with the chart open: room for a handful of strips.
constexpr int FRAME_HEIGHT_WITH_CHART_PX = 760;
// The module tree's share of the window (the frame opens it at 25%).
constexpr int MODULES_SHARE_PCT = 25;
// Rows a map pane opens with, room allowing, and the rows the live list
// above it keeps in any case.
constexpr int MAP_ROWS_SHOWN = 8;
constexpr int LIST_ROWS_KEPT = 5;

}  // namespace

void CMainFrame::FitListBesideChart()
{
    if (m_bListWidthChosen)
        return;
    int nWidth = 2 * m_logView.frameWidth() + m_logView.verticalScrollBar()->sizeHint().width();
    // The last column stretches to what the list is given: count what its
    // units need instead.
    const int nLast = m_logView.columnCount() - 1;
    for (int nColumn = 0; nColumn < nLast; ++nColumn)
        nWidth += m_logView.columnWidth(nColumn);
    const QAbstractItemView& view = m_logView;  // the table view keeps the hint protected
    if (nLast >= 0)
        nWidth += std::max(view.sizeHintForColumn(nLast), m_logView.horizontalHeader()->sectionSizeHint(nLast)) +
                  UNITS_MARGIN_PX;
    // The pane's own frame around the list.
    nWidth += m_loggingPane.sizeHint().width() - m_logView.sizeHint().width();
    m_chartSplitter.SetFirstPaneSize(std::max(nWidth, m_loggingPane.minimumSizeHint().width()));
}

void CMainFrame::OpenWideEnoughForChart()
{
    // A window restored as it was left keeps its size.
    if (m_chartSplitter.GetSinglePaneMode() != CSplitterWindow::SPLIT_PANE_NONE || m_bListWidthChosen)
        return;
    FitListBesideChart();
    const int nRight = m_chartSplitter.GetFirstPaneSize() + m_chartSplitter.handleWidth() + CHART_MIN_WIDTH_PX;
    QSize size(nRight * 100 / (100 - MODULES_SHARE_PCT) + m_vertical.handleWidth(),
               std::max(height(), FRAME_HEIGHT_WITH_CHART_PX));
    size = size.expandedTo(this->size());
    // Never larger than the screen it opens on.
    if (const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(pScreen->availableGeometry().size());
    resize(size);
}

void CMainFrame::GiveMapPaneRoom()
{
    const int nRoom = m_horizontal.height() - m_horizontal.handleWidth();
    if (nRoom <= 0)
        return;
    const int nWanted = m_errorPane.TitleBarHeight() +
                        m_memMapView.PreferredHeight(std::min(m_memMapView.GetRows(), MAP_ROWS_SHOWN));
    const int nListKept = m_loggingPane.TitleBarHeight() + m_logView.horizontalHeader()->sizeHint().height() +
                          LIST_ROWS_KEPT * m_logView.verticalHeader()->defaultSectionSize() +
                          2 * m_logView.frameWidth();
    const int nBottom = std::min(nWanted, nRoom - nListKept);
    // A pane the user made larger stays so.
    if (m_horizontal.sizes().value(1) < nBottom)
        m_horizontal.SetSplitterPos(nRoom - nBottom);
}
