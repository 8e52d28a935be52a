// A memory map of the control unit (a calibration or learning table) shown
// as a grid: row labels down the left, column labels across the top, the
// axis parameters' names and units as titles, and in every cell the value of
// one byte of control unit memory. Edited cells are written to the control
// unit; a cell shows its new value only when the control unit confirms it.
#pragma once

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "views/EngineCell.h"
#include "views/GridCtrl.h"
#include "views/HeatScale.h"
#include "views/ViewLinks.h"

class CHeatLegend;
class CLogView;
class CMapInfoBar;
struct MemoryMapDef;
struct ParameterDef;

class CMemMapView : public CGridCtrl, public IMessageReceiver {
    Q_OBJECT
public:
    // Command of the "MemMap" context menu.
    enum : int { ID_MEMMAP_REFRESH = 32801 };

    explicit CMemMapView(QWidget* pParent = nullptr);
    ~CMemMapView() override;

    // The vehicle protocol it reads and writes and the unit system of its
    // cells; the frame hands them over on every change. Takes effect with
    // the next SetMap and Refresh.
    void SetLinks(const ViewLinks& links) { m_links = links; }
    // Builds the grid for the map: titles, size and labels; none empties it.
    void SetMap(const MemoryMapDef* pMap);
    // Empties the cells and reads the whole map, when connected, a few cells
    // at a time between the live list's polling cycles (MemMapRefresh.cpp).
    void Refresh();
    // Whether a read of the map is under way, and the cells read of it so far.
    bool IsRefreshing() const { return m_nRefreshCells > 0; }
    int RefreshCellsRead() const { return m_nRefreshQueued - m_nRepliesDue; }
    // The protocol's queue was emptied (Connect) or the protocol went: the
    // bytes still owed will never come.
    void OnRequestsDropped();

    // Cells read at a time: 11 reads x 3 frames x 16.9 ms at 1953 baud hold
    // the line about 560 ms, so with the live list's cycle between two of
    // them a value polled once a cycle is polled again well within the
    // one-second floor of its freshness.
    static constexpr int REFRESH_CHUNK_CELLS = 11;
    // The longest the next cells wait for the list's cycle; a walk that
    // stands still (its link blipped) must not stall the read.
    static constexpr int REFRESH_CYCLE_WAIT_MS = 1000;
    // A command of the "MemMap" context menu; false for any other id.
    bool OnCommand(int nId);

    const MemoryMapDef* GetMap() const { return m_pMap; }

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    HWND GetHwnd() const { return m_registration.Handle(); }

    // Heat colours on the cells, with their legend beside the grid
    // (MemMapLook.cpp); on from the start.
    void SetHeatColours(bool bOn);
    bool HasHeatColours() const { return m_bHeatColours; }
    const CHeatScale& HeatScale() const { return m_heatScale; }
    const CHeatLegend* Legend() const { return m_pLegend; }

    // The live data list whose shown values place the engine's cell on the
    // map (MemMapLive.cpp); none stops following. The list must outlive the
    // view or be unfollowed first.
    void FollowList(CLogView* pList);
    const CEngineCell& EngineCell() const { return m_engineCell; }
    const CMapInfoBar* InfoBar() const { return m_pInfoBar; }
    // Ticks the map's axis parameters in the followed list.
    void FollowEngine();
    // "Follow Engine": ticks the axis parameters and, while on, keeps the
    // engine's cell in view.
    void SetFollowEngine(bool bOn);
    bool IsFollowingEngine() const { return m_bFollowEngine; }
    // The height that shows the info bar, the titles, the column labels and
    // nRows data rows (with room for a horizontal scroll bar).
    int PreferredHeight(int nRows) const;

    // What the map shows as CSV (MemMapExport.cpp): titles, labels, the values
    // of the last read and when it came.
    std::string ExportText() const;
    // Asks for a file and writes ExportText to it; says so when it cannot.
    void Export();
    // Seconds since the epoch when the last byte of a read came; 0 before one.
    std::int64_t ReadTime() const { return m_readAtSeconds; }
    // Digits after the point of the cells.
    int CellDecimals() const;
    // A value as the cells show it: the value the control unit holds, with
    // the digits its steps need.
    QString CellText(float value) const;

    void StyleCell(int row, int col, QStyleOptionViewItem& option) const override;
    void PaintCellOverlay(QPainter& painter, const QRect& rect, int row, int col) const override;

protected:
    bool OnBeginCellEdit(const GridEditInfo& info) override;
    bool OnEndCellEdit(const GridEditInfo& info) override;
    // A value the cell cannot hold keeps the editor open, with the range.
    bool AcceptsCellText(const QString& strText) override;
    void resizeEvent(QResizeEvent* event) override;
    // Milliseconds on a monotonic clock for the engine's cell; tests step it.
    virtual std::int64_t NowMs() const;
    // The file Export writes; the save dialog by default. Tests replace it.
    virtual QString PromptExportPath(const QString& strSuggested);

private:
    void UpdateCell(std::uint32_t byte, LPARAM address);
    // The read of the map in chunks (MemMapRefresh.cpp).
    void QueueRefreshChunk();
    void OnRefreshReply();
    void OnListCycleStarted();
    // The next chunk goes when the list begins a cycle, or after a wait.
    void AwaitListCycle();
    // The followed list polls its ticked rows, cycle after cycle: the read
    // leaves room for them.
    bool IsListPolling() const;
    void EndRefresh();
    void ShowRefreshProgress();
    // While a cell is edited: the balloon says when the typed value is
    // refused or rounded, before Enter writes it (MemMapEdit.cpp).
    void OnCellTextChanged();
    bool IsProtocolConnected() const;
    // "Name - unit" of an axis parameter; empty without a parameter.
    QString AxisTitle(const ParameterDef* pAxis) const;

    // The bytes of the map's cells (MemMapLook.cpp).
    std::optional<int> CellIndexOfAddress(LPARAM address) const;
    // A new map: no bytes of the last one stay, neither read nor marked.
    void ResetCellBytes();
    // Refresh: the bytes read so far become the previous read.
    void KeepPreviousRead();
    // A byte arrived for a cell: a read marks the change since the previous
    // read, a confirmed write shows its value plainly.
    void ShowCellByte(int index, std::uint8_t byte, bool bRead);
    std::optional<double> CellValue(int index) const;
    void UpdateHeatScale();
    QColor CellBackground(int row, int col) const;
    void LayOut();
    void PlaceLegend();

    // The engine's cell (MemMapLive.cpp).
    void OnLiveValue(const ParameterDef* pParam, float value);
    void OnLiveRowsChanged();
    void OnEngineTick();
    // The axes age by their sampling periods as the list polls them now.
    void FollowSamplingPeriods();
    void RestartEngineCell();
    void UpdateInfoBar();
    void UpdateEngineCells(const std::vector<MapCell>& cells);
    // Scrolls the engine's cell into view while following the engine.
    void ShowEngineCell();
    void PaintOverCells(QPainter& painter) const override;

    // How far the engine's outline reaches beyond its cell, over the grid lines.
    static constexpr int ENGINE_OUTLINE_PX = 2;

    const MemoryMapDef* m_pMap = nullptr;
    // Bytes of the map still owed to the reads queued: a link-up while some
    // are owed finds the read on its way and queues no second one.
    int m_nRepliesDue = 0;
    ViewLinks m_links;
    // The read under way: the cells it reads (0 while none) and those
    // queued so far; whether the next chunk waits for the list's cycle.
    int m_nRefreshCells = 0;
    int m_nRefreshQueued = 0;
    bool m_bRefreshAwaitsCycle = false;
    QTimer m_refreshWaitTimer;

    // The last read and the one before it, one byte per cell, none where
    // none came; and when the last byte of a read came.
    std::vector<std::optional<std::uint8_t>> m_bytes;
    std::vector<std::optional<std::uint8_t>> m_previousBytes;
    std::int64_t m_readAtSeconds = 0;
    bool m_bHeatColours = true;
    CHeatScale m_heatScale;
    CHeatLegend* m_pLegend = nullptr;

    QPointer<CLogView> m_pList;
    CEngineCell m_engineCell;
    CMapInfoBar* m_pInfoBar = nullptr;
    bool m_bFollowEngine = false;
    // Fades the trail and notices stale values while there is something to draw.
    QTimer m_engineTimer;

    CWindowRegistration m_registration{this};
};
