/*
 * Keeps the first pane's share as a fixed-point ratio out of 10000 and reapplies it with setSizes
 * after each resize, pane change or mode change, while a drag of the bar recomputes the ratio from
 * the new sizes. A nonzero first-pane size overrides the ratio until a drag or a new percentage or
 * pixel position clears it. Single-pane mode hides the other pane, and while it holds, neither
 * drags nor resizes change the ratio.
 */
#include "app/SplitterWindow.h"

namespace {
constexpr int PROPORTION_WHOLE = 10000;
}  // namespace

CSplitterWindow::CSplitterWindow(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // Neither pane can be collapsed by dragging the bar.
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = sizes();
        const int total = s.value(0) + s.value(1);
        if (m_nSinglePane == SPLIT_PANE_NONE && total > 0) {
            // Example: panes of 300 and 700 pixels give 300 * 10000 / 1000 = 3000; the 64-bit
            // product keeps large sizes from overflowing int.
            m_nProportion = int(qint64(s.value(0)) * PROPORTION_WHOLE / total);
            m_nFirstPaneSize = 0;
        }
    });
}

void CSplitterWindow::SetSplitterPanes(QWidget* pFirst, QWidget* pSecond)
{
    insertWidget(0, pFirst);
    insertWidget(1, pSecond);
    // Stretch factors in the same ratio keep it even before the first resize event.
    ApplyProportion();
}

void CSplitterWindow::SetSplitterPosPct(int nPercent)
{
    m_nProportion = qBound(0, nPercent, 100) * PROPORTION_WHOLE / 100;
    m_nFirstPaneSize = 0;
    ApplyProportion();
}

void CSplitterWindow::SetSplitterPos(int nFirstPixels)
{
    const int room = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    if (room <= 0)
        return;
    // Example: 250 pixels out of 1000 of room give a ratio of 2500; pixel values outside 0..room
    // are clamped first.
    m_nProportion = int(qint64(qBound(0, nFirstPixels, room)) * PROPORTION_WHOLE / room);
    m_nFirstPaneSize = 0;
    ApplyProportion();
}

void CSplitterWindow::SetFirstPaneSize(int nPixels)
{
    m_nFirstPaneSize = qMax(0, nPixels);
    ApplyProportion();
}

int CSplitterWindow::GetSplitterPosPct() const
{
    // A first pane of its own size has the share it takes now.
    const QList<int> s = sizes();
    const int total = s.value(0) + s.value(1);
    if (m_nFirstPaneSize > 0 && total > 0)
        return int((qint64(s.value(0)) * 100 + total / 2) / total);
    // Rounds to the nearest percent: a ratio of 3749 reads back as 37, and 3750 as 38.
    return (m_nProportion * 100 + PROPORTION_WHOLE / 2) / PROPORTION_WHOLE;
}

void CSplitterWindow::SetSinglePaneMode(int nPane)
{
    m_nSinglePane = nPane;
    for (int i = 0; i < count() && i < 2; ++i)
        widget(i)->setVisible(nPane == SPLIT_PANE_NONE || nPane == i);
    ApplyProportion();
}

void CSplitterWindow::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    ApplyProportion();
}

void CSplitterWindow::ApplyProportion()
{
    if (count() < 2)
        return;
    // With a fixed first pane the stretch factors are 0 and 1, so Qt gives any growth to the
    // second pane alone.
    setStretchFactor(0, m_nFirstPaneSize > 0 ? 0 : m_nProportion);
    setStretchFactor(1, m_nFirstPaneSize > 0 ? 1 : PROPORTION_WHOLE - m_nProportion);
    if (m_nSinglePane != SPLIT_PANE_NONE)
        return;
    const int room = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    if (room <= 0)
        return;
    const int first = m_nFirstPaneSize > 0 ? qMin(m_nFirstPaneSize, room)
                                           : int(qint64(room) * m_nProportion / PROPORTION_WHOLE);
    setSizes({first, room - first});
}
