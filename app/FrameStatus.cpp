// What the frame's status bar says beyond the recorder's figures: the rate
// only while it describes the polling, the wideband input's own state, and a
// notice when the port opened but the ECU does not answer.
#include <QLabel>

#include "app/Commands.h"
#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "app/MainFrame.h"
#include "app/MessageBox.h"
#include "auxinputs/AuxProtocol.h"
#include "live/ValueSnapshot.h"
#include "platform/TickCount.h"
#include "protocols/Protocol.h"
#include "views/UiText.h"

QString CMainFrame::RateText() const
{
    if (!m_logView.IsRateKnown())
        return QString::fromUtf8(UiText::RATE_UNKNOWN);
    return QString::asprintf("%.1f Hz", double(m_logView.GetSampleRate()));
}

QString CMainFrame::WidebandText() const
{
    if (!m_bLinkWanted || !m_bAuxStarted)
        return QString::fromLatin1(UiText::WIDEBAND_OFF);
    if (g_pAuxProtocol->GetInputState() == AuxInputState::Unplugged)
        return QString::fromLatin1(UiText::WIDEBAND_UNPLUGGED);
    bool bLive = false;
    for (const ValueSnapshot& snapshot : TakeChannelSnapshots(*g_pAuxProtocol, false, GetTickCount())) {
        if (!snapshot.bFresh)
            continue;
        // A sensor warming up or in error gives no ratio: its word, not "live".
        if (!snapshot.stateWord.empty())
            return QString::fromLatin1(UiText::WIDEBAND_STATE_FMT).arg(QString::fromStdU16String(snapshot.stateWord));
        bLive = true;
    }
    return QString::fromLatin1(bLive ? UiText::WIDEBAND_LIVE : UiText::WIDEBAND_NO_DATA);
}

QString CMainFrame::LinkStateText() const
{
    if (!m_bLinkWanted || !g_pProtocol)
        return QString::fromLatin1(UiText::DISCONNECTED);
    if (g_pProtocol->IsConnected())
        return QString::fromLatin1(UiText::CONNECTED);
    if (g_pProtocol->IsWaitingForPort())
        return QString::fromLatin1(UiText::WAITING_FOR_PORT_FMT).arg(m_builtChoice.nComPort);
    if (g_pProtocol->IsUnplugged())
        return QString::fromLatin1(UiText::ADAPTER_UNPLUGGED);
    return QString::fromLatin1(UiText::ECU_NOT_ANSWERING);
}

void CMainFrame::SetAuxFailure(const QString& strText)
{
    m_strAuxFailure = strText;
    UpdateFirstPane();
}

void CMainFrame::UpdateFirstPane()
{
    // The vehicle link's notices come first: without it nothing is polled.
    // An unplugged adapter whose port another device took says so.
    QString strText;
    if (m_bLinkWanted && g_pProtocol && g_pProtocol->IsUnplugged())
        strText = QString::fromStdString(g_pProtocol->GetAdapterNotice());
    if (strText.isEmpty())
        strText = !m_strLinkNotice.isEmpty() ? m_strLinkNotice : m_strAuxFailure;
    m_pStatusPanes[0]->setText(strText.isEmpty() ? QString::fromLatin1(UiText::READY) : strText);
    m_pStatusPanes[0]->setToolTip(strText);
}

void CMainFrame::SetLinkWanted(bool bWanted, bool bAuxStarted)
{
    m_bLinkWanted = bWanted;
    m_bAuxStarted = bWanted && bAuxStarted;
    m_actions[ID_SCAN_CONNECT]->setChecked(bWanted);
    m_noAnswerTimer.stop();
    m_strLinkNotice.clear();
    UpdateFirstPane();
    if (bWanted)
        WatchForAnswer();
}

void CMainFrame::WatchForAnswer()
{
    if (m_bLinkWanted && !m_noAnswerTimer.isActive())
        m_noAnswerTimer.start();
}

void CMainFrame::OnNoAnswer()
{
    // An unplugged adapter says so in its own pane; the worker keeps trying
    // either way.
    if (!m_bLinkWanted || !g_pProtocol || g_pProtocol->IsConnected() || g_pProtocol->IsUnplugged())
        return;
    m_strLinkNotice = QString::fromLatin1(UiText::NO_ANSWER_FMT).arg(g_LogSetupDlg.m_nComPort);
    UpdateFirstPane();
}

void CMainFrame::OnLinkChanged(bool bUp)
{
    if (bUp) {
        m_noAnswerTimer.stop();
        m_strLinkNotice.clear();
    } else {
        WatchForAnswer();
    }
    // The adapter's notice came or went with this change.
    UpdateFirstPane();
}

bool CMainFrame::ReadyToClose()
{
    if (m_bDestroyed || !m_logView.IsLogFileOpen())
        return true;
    if (m_logView.IsRecording() && !m_bCloseWhenLogClosed &&
        !AskYesNo(this, QString::fromLatin1(UiText::STOP_RECORDING_AND_EXIT), QString()))
        return false;
    // The row in progress is finished first (within a cycle); the window
    // closes when the file is.
    m_bCloseWhenLogClosed = true;
    m_logView.StopRecording();
    return !m_logView.IsLogFileOpen();
}
