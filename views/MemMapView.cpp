#include "views/MemMapView.h"

#include "definitions/Definitions.h"
#include "definitions/MapText.h"
#include "protocols/Protocol.h"
#include "views/ValueEntry.h"
#include "views/HeatLegend.h"
#include "views/MapInfoBar.h"
#include "views/ValueText.h"

bool CMemMapView::IsProtocolConnected() const
{
    return m_links.pProtocol && m_links.pProtocol->IsConnected();
}

QString CMemMapView::AxisTitle(const ParameterDef* pAxis) const
{
    return QString::fromStdU16String(MapAxisTitle(pAxis, m_links.bImperialUnits));
}

CMemMapView::CMemMapView(QWidget* pParent) : CGridCtrl(pParent)
{
    // A right click in the list reaches the frame as one on this view, so
    // that it offers the "MemMap" menu with this view as the command target.
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_list.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        emit customContextMenuRequested(mapFromGlobal(m_list.viewport()->mapToGlobal(pos)));
    });
    connect(&m_edit, &QLineEdit::textChanged, this, [this] { OnCellTextChanged(); });
    m_pLegend = new CHeatLegend(this);
    m_pInfoBar = new CMapInfoBar(this);
    connect(m_pInfoBar, &CMapInfoBar::FollowEngineToggled, this, &CMemMapView::SetFollowEngine);
    // The legend's ends read as the cells do.
    m_pLegend->SetValueFormat([this](double value) { return CellText(static_cast<float>(value)); });
    connect(&m_engineTimer, &QTimer::timeout, this, &CMemMapView::OnEngineTick);
    m_refreshWaitTimer.setSingleShot(true);
    m_refreshWaitTimer.setInterval(REFRESH_CYCLE_WAIT_MS);
    connect(&m_refreshWaitTimer, &QTimer::timeout, this, &CMemMapView::OnListCycleStarted);
    LayOut();
}

CMemMapView::~CMemMapView() = default;

void CMemMapView::SetMap(const MemoryMapDef* pMap)
{
    if (!pMap) {
        // No map: nothing of the last one stays, neither its cells nor an
        // edit that would write to its addresses.
        EndEdit(false);
        m_pMap = nullptr;
        m_nRepliesDue = 0;
        EndRefresh();
        m_strTitleX.clear();
        m_strTitleY.clear();
        SetSize(0, 0);
        ResetCellBytes();
        RestartEngineCell();
        update();
        return;
    }
    m_pMap = pMap;
    m_nRepliesDue = 0;  // bytes of another map are never counted
    EndRefresh();
    m_strTitleX = AxisTitle(pMap->columnAxis);
    m_strTitleY = AxisTitle(pMap->rowAxis);
    SetSize(static_cast<int>(pMap->rowLabels.size()), static_cast<int>(pMap->columnLabels.size()));
    for (std::size_t i = 0; i < pMap->columnLabels.size(); ++i)
        SetHeaderText(0, static_cast<int>(i), QString::fromStdU16String(pMap->columnLabels[i]), true);
    for (std::size_t i = 0; i < pMap->rowLabels.size(); ++i)
        SetHeaderText(1, static_cast<int>(i), QString::fromStdU16String(pMap->rowLabels[i]), true);
    ResetCellBytes();
    RestartEngineCell();
    update();
}

bool CMemMapView::OnCommand(int nId)
{
    if (nId != ID_MEMMAP_REFRESH)
        return false;
    Refresh();
    return true;
}

void CMemMapView::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROTOCOL_CONNECTED:
        // After a short blip the read on its way is answered all the same.
        if (wParam != 0 && m_nRepliesDue == 0 && !IsRefreshing())
            Refresh();
        break;
    case WM_PROTOCOL_READ_ADDRESS:
        if (const std::optional<int> index = CellIndexOfAddress(lParam)) {
            if (m_nRepliesDue > 0)
                --m_nRepliesDue;
            ShowCellByte(*index, static_cast<std::uint8_t>(wParam), true);
            OnRefreshReply();
        }
        break;
    case WM_PROTOCOL_WRITE_ADDRESS:
        // A confirmed write shows what the control unit really holds.
        UpdateCell(static_cast<std::uint32_t>(wParam), lParam);
        break;
    default:
        break;
    }
}

void CMemMapView::UpdateCell(std::uint32_t byte, LPARAM address)
{
    if (const std::optional<int> index = CellIndexOfAddress(address))
        ShowCellByte(*index, static_cast<std::uint8_t>(byte), false);
}

bool CMemMapView::OnBeginCellEdit(const GridEditInfo& info)
{
    if (!IsProtocolConnected())
        return true;
    return CGridCtrl::OnBeginCellEdit(info);
}

bool CMemMapView::OnEndCellEdit(const GridEditInfo& info)
{
    if (info.bHasText && m_pMap && m_pMap->cell && m_links.pProtocol) {
        // However the edit ended, a value the cell cannot hold is never sent;
        // one between steps is sent as the nearest, which the balloon told.
        const TypedValue typed = FitEnteredText(*m_pMap->cell, m_links.bImperialUnits, info.strText);
        if (typed.fit != TypedValueFit::OutOfRange) {
            const int address = m_pMap->baseAddress + m_nCols * (m_nEditRow - 1) + (m_nEditCol - 1);
            m_links.pProtocol->WriteAddress(address, typed.raw, 1, GetHwnd());
        }
    }
    CGridCtrl::OnEndCellEdit(info);
    return false;
}
