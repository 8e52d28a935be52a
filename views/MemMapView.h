// A memory map of the control unit (a calibration or learning table) shown
// as a grid: row labels down the left, column labels across the top, the
// axis parameters' names and units as titles, and in every cell the value of
// one byte of control unit memory. Edited cells are written to the control
// unit; a cell shows its new value only when the control unit confirms it.
#pragma once

#include "platform/Window.h"
#include "views/GridCtrl.h"
#include "views/ViewLinks.h"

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
    // Empties the cells and reads the whole map, when connected.
    void Refresh();
    // The protocol's queue was emptied (Connect) or the protocol went: the
    // bytes still owed will never come.
    void OnRequestsDropped() { m_nRepliesDue = 0; }
    // A command of the "MemMap" context menu; false for any other id.
    bool OnCommand(int nId);

    const MemoryMapDef* GetMap() const { return m_pMap; }

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    HWND GetHwnd() const { return m_registration.Handle(); }

protected:
    bool OnBeginCellEdit(const GridEditInfo& info) override;
    bool OnEndCellEdit(const GridEditInfo& info) override;
    // A value the cell cannot hold keeps the editor open, with the range.
    bool AcceptsCellText(const QString& strText) override;

private:
    void UpdateCell(std::uint32_t byte, LPARAM address);
    // While a cell is edited: the balloon says when the typed value is
    // refused or rounded, before Enter writes it (MemMapEdit.cpp).
    void OnCellTextChanged();
    bool IsProtocolConnected() const;
    // "Name - unit" of an axis parameter; empty without a parameter.
    QString AxisTitle(const ParameterDef* pAxis) const;

    const MemoryMapDef* m_pMap = nullptr;
    // Bytes of the map still owed to the reads queued: a link-up while some
    // are owed finds the read on its way and queues no second one.
    int m_nRepliesDue = 0;
    ViewLinks m_links;
    CWindowRegistration m_registration{this};
};
