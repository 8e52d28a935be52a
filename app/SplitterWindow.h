// A two-pane splitter that keeps the ratio between its panes when it is
// resized (dragging the bar sets a new ratio) and can show one pane alone.
// Instead of a ratio, the first pane can keep a size of its own while the
// second takes what remains, until the bar is dragged.
#pragma once

#include <QSplitter>

class CSplitterWindow : public QSplitter {
    Q_OBJECT
public:
    enum { SPLIT_PANE_LEFT = 0, SPLIT_PANE_RIGHT = 1, SPLIT_PANE_TOP = 0, SPLIT_PANE_BOTTOM = 1, SPLIT_PANE_NONE = -1 };

    explicit CSplitterWindow(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetSplitterPanes(QWidget* pFirst, QWidget* pSecond);
    // Share of the first pane, in percent of the room both panes have.
    void SetSplitterPosPct(int nPercent);
    int GetSplitterPosPct() const;
    // The first pane's size in pixels now, kept as a ratio from then on.
    void SetSplitterPos(int nFirstPixels);
    // The first pane's size in pixels as far as the room allows; the second
    // pane takes the rest at every resize. Dragging the bar or setting a
    // ratio ends it.
    void SetFirstPaneSize(int nPixels);
    int GetFirstPaneSize() const { return m_nFirstPaneSize; }
    // SPLIT_PANE_NONE shows both panes, otherwise only the one named.
    void SetSinglePaneMode(int nPane);
    int GetSinglePaneMode() const { return m_nSinglePane; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyProportion();

    // The first pane's share in ten-thousandths, so that repeated resizing
    // does not drift by rounding.
    int m_nProportion = 5000;
    int m_nFirstPaneSize = 0;  // 0: the ratio holds
    int m_nSinglePane = SPLIT_PANE_NONE;
};
