// The trouble code list: one line per fault bit that the control unit reports
// as set, current and stored faults alike, in the order the replies arrive.
// It asks the vehicle protocol for every trouble code parameter of the module
// and receives the answers at its own window.
#pragma once

#include <QTreeWidget>

#include "platform/Window.h"
#include "views/ViewLinks.h"

struct ParameterDef;

class CErrorView : public QTreeWidget, public IMessageReceiver {
    Q_OBJECT
public:
    // Commands of the "Errors" context menu.
    enum : int { ID_ERRORS_REFRESH = 32789, ID_ERRORS_CLEAR = 32790 };

    explicit CErrorView(QWidget* pParent = nullptr);
    ~CErrorView() override;

    // The vehicle protocol it asks; the frame hands it over on every change.
    void SetLinks(const ViewLinks& links) { m_links = links; }
    // Clears the list and, when the vehicle protocol is connected, reads the codes.
    void Refresh();
    // The protocol's queue was emptied (Connect) or the protocol went: the
    // replies still owed will never come.
    void OnRequestsDropped() { m_nRepliesDue = 0; }
    // A command of the "Errors" context menu; false for any other id.
    bool OnCommand(int nId);
    // The info tip of a row: name and description of its parameter; empty
    // for the status line or a row that does not exist.
    QString GetInfoTip(int nRow) const;

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    HWND GetHwnd() const { return m_registration.Handle(); }

    bool m_bWaiting = false;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void AddStatusLine(const char* pszText);
    void OnReadParameter(std::uint32_t raw, const ParameterDef* pParam);

    // Replies still owed to the reads queued: a link-up while some are owed
    // finds the read already on its way and queues no second one, and the
    // last one tells an empty list from one still being read.
    int m_nRepliesDue = 0;

    ViewLinks m_links;
    CWindowRegistration m_registration{this};
};
