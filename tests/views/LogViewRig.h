// What the live data list tests share: a view whose file prompt and clock the
// test sets, a fake auxiliary input with settable raw values, and a fixture
// that links the view to the fake protocol and leaves every check mark cleared.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "auxinputs/AuxProtocol.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/FakeOBDProtocol.h"
#include "views/LogView.h"

// Positions in the first group of the first embedded vehicle ("Logging (Stock MAF)").
inline constexpr int ROW_ENGINE_SPEED = 0;
inline constexpr int ROW_VEHICLE_SPEED = 2;
inline constexpr int ROW_COOLANT = 3;
inline constexpr int ROW_ENGINE_LOAD_STOCK = 4;
inline constexpr int ROW_OCTANE_FACTOR = 18;
inline constexpr int ROW_TPS_VOLTAGE = 21;
inline constexpr int ROW_TEST_MODE = 36;
inline constexpr int FIRST_GROUP_ROWS = 39;

// The millisecond clock of the list and the fake input's readings: it stands
// still unless a test moves it, so values age only when a test says so.
inline std::uint32_t g_dwRigTick = 1'000'000;

class CTestLogView : public CLogView {
public:
    // The path the file prompt answers with; empty means the user cancels.
    QString strPromptAnswer;
    // What the prompt proposed last time.
    QString strProposed;
    int nPrompts = 0;
    LogTimeOfDay time{9, 41, 7, 250};

protected:
    bool PromptLogPath(QString& strPath) override
    {
        ++nPrompts;
        strProposed = strPath;
        if (strPromptAnswer.isEmpty())
            return false;
        strPath = strPromptAnswer;
        return true;
    }
    LogTimeOfDay ReadLocalTime() const override { return time; }
    std::uint32_t ReadTick() const override { return g_dwRigTick; }
};

// An auxiliary input whose readings the test writes.
class CFakeAuxProtocol : public CAuxProtocol {
public:
    explicit CFakeAuxProtocol(int nChannels) : CAuxProtocol(NULL_HWND, AUX_ZT2)
    {
        AllocateChannels(nChannels);
        for (int i = 0; i < nChannels; ++i) {
            ParameterDef& channel = m_pChannels[i];
            channel.name = u"Channel " + std::u16string(1, char16_t(u'A' + i));
            channel.flags = PARAM_AUXILIARY;
            channel.decimals = 1;
            channel.coefficients[1] = 0.1f;  // scale
        }
    }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    // How often the controller sends; 0: not known.
    std::uint32_t dwPacketPeriodMs = 0;
    std::uint32_t GetPacketPeriodMs() const override { return dwPacketPeriodMs; }
    // The sensor delivering (true) or silent.
    void SetLinkUp(bool bUp) { m_bConnected = bUp; }
    // A reading of the channel, arriving now by the rig's clock.
    void SetRaw(int nChannel, std::int32_t raw)
    {
        std::lock_guard lock(m_hMutex);
        m_pRawValues[nChannel] = raw;
        StampChannel(nChannel, g_dwRigTick);
    }
    // What the channel's sensor does instead of measuring; empty for a reading.
    void SetStatus(int nChannel, std::u16string status)
    {
        std::lock_guard lock(m_hMutex);
        m_statuses[static_cast<std::size_t>(nChannel)] = std::move(status);
        StampChannel(nChannel, g_dwRigTick);
    }
    // The table's lock, for a test that holds it as a busy worker would.
    std::recursive_timed_mutex& TableMutex() { return m_hMutex; }
    std::u16string GetChannelStatus(int index) override
    {
        std::lock_guard lock(m_hMutex);
        return m_statuses[static_cast<std::size_t>(index)];
    }

private:
    std::map<std::size_t, std::u16string> m_statuses;
};

// Selects nRow, puts the pointer over its cell in nColumn and types ch over
// the list, as a user starts editing a value.
inline void TypeOverCell(CLogView& view, int nRow, int nColumn, QChar ch)
{
    view.setCurrentCell(nRow, nColumn);
    const QRect rcCell = view.visualRect(view.model()->index(nRow, nColumn));
    QCursor::setPos(view.viewport()->mapToGlobal(rcCell.center()));
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(&view, &press);
}

// Far beyond the list's repaint interval, for a loaded machine.
inline constexpr int VALUE_REPAINT_LIMIT_MS = 5000;

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwRigTick = 1'000'000;
        view.SetLinks({.pProtocol = &protocol});
        protocol.bRespond = false;  // the test posts the replies
        protocol.SetConnected(true);
    }
    void TearDown() override
    {
        view.StopRecording();
        view.SetGroup(nullptr);
        view.SetLinks({});
        DispatchMessages();
        for (ParameterDef& p : FirstEmbeddedModule().parameters)
            p.logged = false;
    }

    static ParameterGroup& Group(int nIndex) { return FirstEmbeddedModule().groups.at(static_cast<std::size_t>(nIndex)); }
    ParameterDef* Row(int nRow) const { return view.GetRowParameter(nRow); }

    void Check(int nRow, bool bChecked = true)
    {
        view.item(nRow, CLogView::COLUMN_PARAMETER)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    }
    // The text shown once the list has repainted the values it holds back.
    QString Value(int nRow) const
    {
        EXPECT_TRUE(WaitForCondition([this] { return !view.HasPendingValues(); }, VALUE_REPAINT_LIMIT_MS));
        return view.item(nRow, CLogView::COLUMN_VALUE)->text();
    }
    QString Units(int nRow) const { return view.item(nRow, CLogView::COLUMN_UNITS)->text(); }

    void Post(std::uint32_t message, WPARAM wParam, LPARAM lParam)
    {
        PostMessage(view.GetHwnd(), message, wParam, lParam);
        DispatchMessages();
    }
    void LinkUp() { Post(WM_PROTOCOL_CONNECTED, 1, 0); }
    // Answers the last request with raw.
    void Reply(std::uint8_t raw)
    {
        ASSERT_FALSE(protocol.calls.empty());
        Post(WM_PROTOCOL_READ_PARAMETER, raw, reinterpret_cast<LPARAM>(protocol.calls.back().pParameter));
    }
    std::size_t Requests() const { return protocol.CallsOf(CFakeOBDProtocol::Call::READ_PARAMETER).size(); }
    const ParameterDef* LastRequest() const { return protocol.calls.back().pParameter; }

    CFakeOBDProtocol protocol{&FirstEmbeddedModule()};
    CTestLogView view;
};
