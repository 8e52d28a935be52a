// The engine's cell on the memory map: the values the live data list shows
// for the map's axis parameters place a marker on the cell the engine is in
// and shade the cells it passed through. The view asks the control unit for
// nothing: it takes what the list shows, when the list shows it.
#include <QTableWidgetItem>

#include <chrono>

#include "definitions/Definitions.h"
#include "views/MapInfoBar.h"
#include "views/LogView.h"
#include "views/MemMapView.h"
#include "views/ValueText.h"

namespace {

// Five steps a second fade the trail smoothly enough and cost next to nothing.
constexpr int ENGINE_TICK_MS = 200;

QString ParameterName(const ParameterDef* pParam)
{
    return QString::fromStdU16String(pParam->name);
}

// "Engine Speed and Engine Load"
QString JoinNames(const std::vector<const ParameterDef*>& params)
{
    QStringList names;
    for (const ParameterDef* pParam : params)
        names << ParameterName(pParam);
    return names.join(QObject::tr(" and "));
}

int ListRowOf(const CLogView& list, const ParameterDef* pParam)
{
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.GetRowParameter(row) == pParam)
            return row;
    return -1;
}

}  // namespace

std::int64_t CMemMapView::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CMemMapView::FollowList(CLogView* pList)
{
    if (m_pList)
        disconnect(m_pList, nullptr, this, nullptr);
    m_pList = pList;
    if (pList) {
        connect(pList, &CLogView::ValueShown, this, &CMemMapView::OnLiveValue);
        connect(pList, &CLogView::CheckedRowsChanged, this, &CMemMapView::OnLiveRowsChanged);
        connect(pList, &CLogView::PollCycleStarted, this, &CMemMapView::OnListCycleStarted);
    }
    RestartEngineCell();
}

void CMemMapView::RestartEngineCell()
{
    const std::vector<MapCell> before = m_engineCell.TrailCells();
    m_engineCell.SetMap(m_pMap);
    m_engineTimer.stop();
    UpdateEngineCells(before);
    UpdateInfoBar();
}

void CMemMapView::FollowSamplingPeriods()
{
    for (const ParameterDef* pAxis : {m_engineCell.RowAxis(), m_engineCell.ColumnAxis()})
        if (m_pList && pAxis)
            m_engineCell.SetSamplingPeriodMs(pAxis, m_pList->GetSamplingPeriodMs(pAxis));
}

void CMemMapView::OnLiveValue(const ParameterDef* pParam, float value)
{
    if (!pParam || (pParam != m_engineCell.RowAxis() && pParam != m_engineCell.ColumnAxis()))
        return;
    const std::int64_t nowMs = NowMs();
    FollowSamplingPeriods();
    const std::optional<MapCell> before = m_engineCell.Cell(nowMs);
    if (m_engineCell.OnValue(pParam, value, m_links.bImperialUnits, nowMs)) {
        std::vector<MapCell> cells{*m_engineCell.Cell(nowMs)};
        if (before)
            cells.push_back(*before);
        UpdateEngineCells(cells);
        ShowEngineCell();
    }
    // The status line and the fading follow the clock, not every value.
    if (!m_engineTimer.isActive() && isVisible()) {
        UpdateInfoBar();
        m_engineTimer.start(ENGINE_TICK_MS);
    }
}

void CMemMapView::OnLiveRowsChanged()
{
    const std::int64_t nowMs = NowMs();
    const std::optional<MapCell> before = m_engineCell.Cell(nowMs);
    for (const ParameterDef* pAxis : {m_engineCell.RowAxis(), m_engineCell.ColumnAxis()})
        if (pAxis && !pAxis->logged)
            m_engineCell.Forget(pAxis);
    if (before)
        UpdateEngineCells({*before});
    UpdateInfoBar();
}

void CMemMapView::OnEngineTick()
{
    const std::int64_t nowMs = NowMs();
    FollowSamplingPeriods();
    UpdateInfoBar();
    UpdateEngineCells(m_engineCell.TrailCells());
    if (!m_engineCell.HasAnythingToDraw(nowMs) || !isVisible())
        m_engineTimer.stop();
}

void CMemMapView::UpdateEngineCells(const std::vector<MapCell>& cells)
{
    for (const MapCell& cell : cells) {
        const QModelIndex index = m_list.model()->index(cell.row + 1, cell.column + 1);
        // With the outline drawn around the cell, over its neighbours' edges.
        if (index.isValid())
            m_list.viewport()->update(m_list.visualRect(index).adjusted(-ENGINE_OUTLINE_PX, -ENGINE_OUTLINE_PX,
                                                                          ENGINE_OUTLINE_PX, ENGINE_OUTLINE_PX));
    }
}

void CMemMapView::UpdateInfoBar()
{
    const bool bWasShown = m_pInfoBar->isVisibleTo(this);
    QString strStatus;
    QString strNotice;
    if (m_engineCell.CanPlace()) {
        const std::int64_t nowMs = NowMs();
        QStringList parts;
        std::vector<const ParameterDef*> unticked;
        std::vector<const ParameterDef*> missing;
        // Across, then down: as the titles read.
        for (const ParameterDef* pAxis : {m_engineCell.ColumnAxis(), m_engineCell.RowAxis()}) {
            QString part = ParameterName(pAxis);
            if (const std::optional<float> value = m_engineCell.FreshValue(pAxis, nowMs)) {
                part += QLatin1Char(' ') + FormatValueText(*value, pAxis->decimals);
                const QString unit =
                    pAxis->unit ? QString::fromStdU16String(pAxis->unit->Label(m_links.bImperialUnits)).trimmed()
                                : QString();
                if (!unit.isEmpty())
                    part += QLatin1Char(' ') + unit;
            } else {
                part += tr(" (no fresh value)");
            }
            parts << part;
            // One parameter may serve both axes; it is named once.
            if (!m_pList || (!unticked.empty() && unticked.front() == pAxis) ||
                (!missing.empty() && missing.front() == pAxis))
                continue;
            if (ListRowOf(*m_pList, pAxis) < 0)
                missing.push_back(pAxis);
            else if (!pAxis->logged)
                unticked.push_back(pAxis);
        }
        strStatus = parts.join(QStringLiteral(", "));
        if (!unticked.empty())
            strNotice = (unticked.size() == 1 ? tr("%1 is not ticked in the live data list.")
                                              : tr("%1 are not ticked in the live data list."))
                            .arg(JoinNames(unticked));
        else if (!missing.empty())
            strNotice = (missing.size() == 1 ? tr("%1 is not in the group the live data list shows.")
                                             : tr("%1 are not in the group the live data list shows."))
                            .arg(JoinNames(missing));
    }
    m_pInfoBar->SetStatus(strStatus);
    m_pInfoBar->SetFollowNotice(strNotice);
    m_pInfoBar->SetFollowOffered(m_engineCell.CanPlace() && m_pList);
    m_pInfoBar->SetFollowing(m_bFollowEngine);
    // The bar that came or went changes the room for the grid.
    if (bWasShown != m_pInfoBar->isVisibleTo(this))
        LayOut();
}

void CMemMapView::FollowEngine()
{
    if (!m_pList)
        return;
    for (const ParameterDef* pAxis : {m_engineCell.RowAxis(), m_engineCell.ColumnAxis()}) {
        if (!pAxis || pAxis->logged)
            continue;
        // Through the list's own check box: it counts the mark and starts
        // polling as a click would.
        const int row = ListRowOf(*m_pList, pAxis);
        if (QTableWidgetItem* pItem = row >= 0 ? m_pList->item(row, CLogView::COLUMN_PARAMETER) : nullptr)
            pItem->setCheckState(Qt::Checked);
    }
    UpdateInfoBar();
}

void CMemMapView::SetFollowEngine(bool bOn)
{
    m_bFollowEngine = bOn;
    if (bOn)
        FollowEngine();
    else
        UpdateInfoBar();
    ShowEngineCell();
}

void CMemMapView::ShowEngineCell()
{
    if (!m_bFollowEngine)
        return;
    if (const std::optional<MapCell> cell = m_engineCell.Cell(NowMs()))
        ScrollToCell(cell->row + 1, cell->column + 1);
}
