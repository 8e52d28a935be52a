#include "views/StripTimeAxis.h"

#include <QFontMetrics>

#include <algorithm>

#include "logfile/LabelRows.h"

namespace {

// The marks' lines, a little bolder than the data's.
constexpr double MARK_LINE_WIDTH = 1.5;
// A note of the chart's state reads apart from the axis's own label.
const QColor NOTE_COLOUR(200, 0, 0);
// Room between two mark labels of one row, and around the text in its box.
constexpr int MARK_LABEL_GAP_PX = 6;
constexpr int MARK_LABEL_PADDING_PX = 3;
// A label cut shorter than this says nothing; it is left out.
constexpr int MARK_LABEL_MIN_PX = 24;
// Under the band: tick marks, tick labels, the axis label and their padding.
constexpr int AXIS_TEXT_LINES = 2;
constexpr int AXIS_PADDING_PX = 20;

int LineHeight(const QFont& font)
{
    return QFontMetrics(font).height() + 2;
}

}  // namespace

QCPItemStraightLine* AddTimeLine(QCustomPlot* pPlot, QCPAxisRect* pRect, double time, const QPen& pen)
{
    auto* pLine = new QCPItemStraightLine(pPlot);
    pLine->setClipAxisRect(pRect);
    for (QCPItemPosition* pPoint : {pLine->point1, pLine->point2})
        pPoint->setAxes(pRect->axis(QCPAxis::atBottom), pRect->axis(QCPAxis::atLeft));
    pLine->point1->setCoords(time, 0);
    pLine->point2->setCoords(time, 1);
    pLine->setPen(pen);
    return pLine;
}

CStripTimeAxis::CStripTimeAxis(QWidget* pParent) : QCustomPlot(pParent)
{
    setObjectName(QStringLiteral("stripTimeAxis"));
    setPlottingHint(QCP::phImmediateRefresh, false);
    m_pRect = axisRect();
    m_pAxis = m_pRect->axis(QCPAxis::atBottom);
    for (QCPAxis::AxisType type : {QCPAxis::atLeft, QCPAxis::atTop, QCPAxis::atRight})
        m_pRect->axis(type)->setVisible(false);
    m_pAxis->grid()->setVisible(false);
    // The band above the axis is the rect itself; the strips set the sides.
    m_pRect->setAutoMargins(QCP::msBottom);
    m_pRect->setMargins(QMargins(0, 0, 0, 0));
    FitHeight();
    // The labels' places depend on the axis's pixels, known once laid out;
    // items are drawn after this, in the same redraw.
    connect(this, &QCustomPlot::afterLayout, this, &CStripTimeAxis::PlaceMarkLabels);
}

void CStripTimeAxis::SetRange(double from, double to)
{
    m_pAxis->setRange(from, to);
    replot(QCustomPlot::rpQueuedReplot);
}

void CStripTimeAxis::SetTicker(const QSharedPointer<QCPAxisTicker>& ticker)
{
    m_pAxis->setTicker(ticker);
}

void CStripTimeAxis::SetLabel(const QString& label)
{
    m_label = label;
    UpdateLabel();
}

void CStripTimeAxis::SetNote(const QString& note)
{
    m_note = note;
    UpdateLabel();
}

void CStripTimeAxis::UpdateLabel()
{
    const bool bNote = !m_note.isEmpty();
    m_pAxis->setLabel(bNote ? m_note : m_label);
    m_pAxis->setLabelColor(bNote ? NOTE_COLOUR : QColor(Qt::black));
    QFont font = m_pAxis->labelFont();
    font.setBold(bNote);
    m_pAxis->setLabelFont(font);
    replot(QCustomPlot::rpQueuedReplot);
}

void CStripTimeAxis::SetSideMargins(int left, int right)
{
    const QMargins margins = m_pRect->margins();
    if (margins.left() == left && margins.right() == right)
        return;
    m_pRect->setMargins(QMargins(left, 0, right, margins.bottom()));
    replot(QCustomPlot::rpQueuedReplot);
}

void CStripTimeAxis::SetMarks(const std::vector<StripTimeMark>& marks)
{
    for (QCPAbstractItem* pItem : m_markLines)
        removeItem(pItem);
    for (QCPAbstractItem* pItem : m_markTexts)
        removeItem(pItem);
    m_markLines.clear();
    m_markTexts.clear();
    m_marks = marks;
    AddMarkItems();
    FitHeight();
    replot(QCustomPlot::rpQueuedReplot);
}

void CStripTimeAxis::FitHeight()
{
    // The band for the mark labels is there only while there are marks.
    const bool bLabels = std::any_of(m_marks.begin(), m_marks.end(),
                                     [](const StripTimeMark& mark) { return !mark.label.isEmpty(); });
    const int line = LineHeight(m_pAxis->tickLabelFont());
    setFixedHeight((bLabels ? MARK_LABEL_ROWS * line : 0) + AXIS_TEXT_LINES * line + AXIS_PADDING_PX);
}

void CStripTimeAxis::AddMarkItems()
{
    QCPAxis* pValue = m_pRect->axis(QCPAxis::atLeft);
    for (const StripTimeMark& mark : m_marks) {
        m_markLines.push_back(AddTimeLine(this, m_pRect, mark.time, QPen(mark.colour, MARK_LINE_WIDTH)));

        auto* pText = new QCPItemText(this);
        pText->setClipAxisRect(m_pRect);
        pText->position->setAxes(m_pAxis, pValue);
        pText->position->setTypeX(QCPItemPosition::ptPlotCoords);
        pText->position->setTypeY(QCPItemPosition::ptAbsolute);
        pText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        pText->setPadding(QMargins(MARK_LABEL_PADDING_PX, 0, MARK_LABEL_PADDING_PX, 0));
        // Legible where another mark's line runs behind it.
        pText->setBrush(QColor(255, 255, 255, 230));
        pText->setColor(mark.colour);
        m_markTexts.push_back(pText);
    }
}

void CStripTimeAxis::PlaceMarkLabels()
{
    if (m_markTexts.empty())
        return;
    const QFontMetrics metrics(m_markTexts.front()->font());
    const int line = LineHeight(m_markTexts.front()->font());
    const double left = m_pRect->left(), right = m_pRect->right();
    std::vector<AxisLabel> labels;
    std::vector<std::size_t> placed;  // mark index of each label
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        const double x = m_pAxis->coordToPixel(m_marks[i].time);
        const double width = metrics.horizontalAdvance(m_marks[i].label) + 2 * MARK_LABEL_PADDING_PX;
        m_markTexts[i]->setVisible(false);
        // A label wholly outside the axis takes no row from those in view.
        if (m_marks[i].label.isEmpty() || x > right || x + width < left)
            continue;
        // A mark near an end has its label moved inside the axis, whole,
        // rather than cut by the edge.
        labels.push_back({std::max(left, std::min(x, right - width)), width});
        placed.push_back(i);
    }
    const std::vector<AxisLabelPlace> places =
        PlaceAxisLabels(labels, MARK_LABEL_ROWS, MARK_LABEL_GAP_PX, MARK_LABEL_MIN_PX);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        if (places[k].width <= 0)
            continue;
        QCPItemText* pText = m_markTexts[placed[k]];
        const StripTimeMark& mark = m_marks[placed[k]];
        pText->setText(metrics.elidedText(mark.label, Qt::ElideRight,
                                          static_cast<int>(places[k].width) - 2 * MARK_LABEL_PADDING_PX));
        pText->position->setCoords(m_pAxis->pixelToCoord(labels[k].left), m_pRect->top() + places[k].row * line + 1);
        pText->setVisible(true);
    }
}

std::vector<CStripTimeAxis::ShownMarkLabel> CStripTimeAxis::ShownMarkLabels() const
{
    std::vector<ShownMarkLabel> shown;
    for (QCPItemText* pText : m_markTexts) {
        if (!pText->visible())
            continue;
        const QFontMetrics metrics(pText->font());
        const QPointF at = pText->position->pixelPosition();
        const QRectF box(at.x(), at.y(), metrics.horizontalAdvance(pText->text()) + 2 * MARK_LABEL_PADDING_PX,
                         metrics.height());
        shown.push_back({pText->text(), box});
    }
    return shown;
}
