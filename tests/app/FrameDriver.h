// Drives the main frame against a simulated ECU as a user does: opens it,
// finds a parameter's row of the live data list, ticks its check box with
// the mouse, reads its value and waits for the status bar.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/MainFrame.h"
#include "tests/support/EventLoopWait.h"

// Closes the main frame shortly, as the user would once the start-up that
// opens it (Run) has shown it.
inline void CloseFrameSoon()
{
    QTimer::singleShot(50, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* pFrame = qobject_cast<CMainFrame*>(w); pFrame && pFrame->isVisible())
                pFrame->close();
    });
}

class CFrameDriver {
public:
    // The link start-up alone takes up to two and a half seconds.
    static constexpr int LINK_AND_VALUES_MS = 10000;

    void OpenFrame()
    {
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create());
        m_pFrame->show();
        m_pLogView = m_pFrame->findChild<CLogView*>();
        ASSERT_NE(m_pLogView, nullptr);
    }

    // The live data row whose parameter column reads name; -1 when none does.
    int Row(const QString& name) const
    {
        for (int nRow = 0; nRow < m_pLogView->rowCount(); ++nRow)
            if (m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER)->text() == name)
                return nRow;
        return -1;
    }
    // Clicks the row's check box, as the user does.
    void Tick(const QString& name)
    {
        const int nRow = Row(name);
        ASSERT_GE(nRow, 0) << name.toStdString();
        QTableWidgetItem* pItem = m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER);
        m_pLogView->scrollToItem(pItem);
        QStyleOptionViewItem option;
        option.initFrom(m_pLogView);
        option.rect = m_pLogView->visualItemRect(pItem);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = m_pLogView->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_pLogView);
        QTest::mouseClick(m_pLogView->viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_EQ(pItem->checkState(), Qt::Checked) << name.toStdString();
    }
    QString Value(const QString& name) const
    {
        const int nRow = Row(name);
        const QTableWidgetItem* pItem = nRow >= 0 ? m_pLogView->item(nRow, CLogView::COLUMN_VALUE) : nullptr;
        return pItem ? pItem->text() : QString();
    }
    bool StatusShows(const char* text) const
    {
        return WaitForCondition([&] { return m_pFrame->GetStatusText(3) == QString::fromLatin1(text); },
                                LINK_AND_VALUES_MS);
    }

    std::unique_ptr<CMainFrame> m_pFrame;
    CLogView* m_pLogView = nullptr;
};
