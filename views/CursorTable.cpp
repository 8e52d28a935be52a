/*
 * Shows a summary line, then one row per channel of the sample source. Each row holds the
 * channel's value at the cursor and at the marker and, when both are set, the minimum, maximum and
 * mean between them. SetSource rebuilds the rows and their items. Update only rewrites the texts
 * of those items, reading the source for the rows SetSource made. FitColumns runs after each
 * Update and each resize: it sizes the figures' columns to their contents and gives the name
 * column the rest of the width.
 */
#include "views/CursorTable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "logfile/LogData.h"
#include "logfile/LogStatistics.h"
#include "logfile/LogText.h"
#include "logfile/SampleSource.h"
#include "views/ComputedMark.h"
#include "views/ElidedLabel.h"

namespace {

enum Column { COLUMN_CHANNEL, COLUMN_CURSOR, COLUMN_MARKER, COLUMN_MIN, COLUMN_MAX, COLUMN_MEAN, COLUMN_COUNT };
// A time with no value leaves its cell empty.
const char* const NO_VALUE = "";
// A name keeps at least this many characters' room, elided in the middle.
constexpr int NAME_MIN_CHARS = 12;

QString Fixed(double value, int decimals)
{
    return QString::fromStdString(FormatFixed(value, decimals));
}

}  // namespace

CCursorTable::CCursorTable(QWidget* pParent) : QWidget(pParent)
{
    // The summary never widens the pane; a long one is elided, whole in its tip.
    m_pSummary = new CElidedLabel(Qt::ElideRight);
    m_pSummary->setObjectName(QStringLiteral("cursorSummary"));
    m_pTable = new QTableWidget(0, COLUMN_COUNT);
    m_pTable->setObjectName(QStringLiteral("cursorTable"));
    m_pTable->setHorizontalHeaderLabels({tr("Channel"), tr("Cursor"), tr("Marker"), tr("Min"), tr("Max"), tr("Mean")});
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionMode(QAbstractItemView::NoSelection);
    // A long name keeps its start and its unit; the whole is its tooltip.
    m_pTable->setTextElideMode(Qt::ElideMiddle);
    m_pTable->horizontalHeader()->setStretchLastSection(false);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 4);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pSummary);
    pLayout->addWidget(m_pTable);
}

void CCursorTable::SetSource(const ISampleSource* pSource)
{
    m_pSource = pSource;
    // A null source clears the table, and Update then fills only the summary.
    const int rows = pSource ? static_cast<int>(pSource->ChannelCount()) : 0;
    m_pTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const SourceChannel info = pSource->Channel(static_cast<std::size_t>(row));
        auto* pName = new QTableWidgetItem(QString::fromStdString(ChannelLabel(info.name, info.unit)));
        pName->setToolTip(pName->text());
        // A non-empty expression marks a computed channel: its name is italic and its tooltip,
        // which replaces the plain one, adds the expression.
        if (!info.expression.empty()) {
            pName->setFont(ComputedFont(pName->font()));
            pName->setToolTip(ComputedToolTip(pName->text(), info.expression));
        }
        m_pTable->setItem(row, COLUMN_CHANNEL, pName);
        for (int column = COLUMN_CURSOR; column < COLUMN_COUNT; ++column) {
            auto* pItem = new QTableWidgetItem;
            pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_pTable->setItem(row, column, pItem);
        }
    }
    // Other channels: the figures' columns start again from their headings.
    for (int column = COLUMN_CURSOR; column < COLUMN_COUNT; ++column)
        m_pTable->setColumnWidth(column, 0);
    // Fills every row's cells with no times set, then fits the columns from the zero widths set
    // just above. FitColumns only ever widens them.
    Update(std::nullopt, std::nullopt);
}

void CCursorTable::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so the viewport already has its new width when the columns are
    // fitted.
    QWidget::resizeEvent(event);
    FitColumns();
}

void CCursorTable::FitColumns()
{
    const QAbstractItemView& view = *m_pTable;  // the table keeps the size hints protected
    const QHeaderView& header = *m_pTable->horizontalHeader();
    int figures = 0;
    for (int column = COLUMN_CURSOR; column < COLUMN_COUNT; ++column) {
        // A column grows to the wider of its contents and its heading. It is never narrowed here;
        // only SetSource resets it.
        const int wanted = std::max(view.sizeHintForColumn(column), header.sectionSizeHint(column));
        if (wanted > m_pTable->columnWidth(column))
            m_pTable->setColumnWidth(column, wanted);
        figures += m_pTable->columnWidth(column);
    }
    const int nameMin = m_pTable->fontMetrics().averageCharWidth() * NAME_MIN_CHARS;
    // The name column takes the viewport's remaining width, with a floor of twelve average
    // characters. A 600-pixel viewport with 400 pixels of figures leaves 200, while at 7 pixels a
    // character the floor is 84.
    m_pTable->setColumnWidth(COLUMN_CHANNEL, std::max(nameMin, m_pTable->viewport()->width() - figures));
}

QString CCursorTable::TimeText(double time) const
{
    // A time-of-day source shows a clock time; any other source shows seconds with three decimals
    // and an s.
    if (m_pSource && m_pSource->TimeOfDay())
        return QString::fromStdString(FormatTimeOfDay(time));
    return Fixed(time, 3) + QStringLiteral(" s");
}

void CCursorTable::Update(std::optional<double> cursor, std::optional<double> marker)
{
    QStringList summary;
    summary << tr("Cursor: %1").arg(cursor ? TimeText(*cursor) : QStringLiteral("-"));
    summary << tr("Marker: %1").arg(marker ? TimeText(*marker) : tr("click to set"));
    // The gap is an absolute value, so it is the same whichever of the two times is later: cursor
    // 12.5 and marker 10.25 give 2.250 s.
    if (cursor && marker)
        summary << tr("Between: %1 s").arg(Fixed(std::abs(*cursor - *marker), 3));
    m_pSummary->setText(summary.join(QStringLiteral("    ")));
    if (!m_pSource)
        return;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        const auto channel = static_cast<std::size_t>(row);
        const int decimals = m_pSource->Channel(channel).decimals;
        const auto valueText = [&](std::optional<double> time) {
            const auto value = time ? m_pSource->ValueAt(channel, *time) : std::nullopt;
            return value ? Fixed(*value, decimals) : QString::fromLatin1(NO_VALUE);
        };
        m_pTable->item(row, COLUMN_CURSOR)->setText(valueText(cursor));
        m_pTable->item(row, COLUMN_MARKER)->setText(valueText(marker));
        ChannelStatistics stats;
        // Statistics are asked for only when both times are set. Otherwise stats keeps its
        // default, and the three columns go blank whenever its count is zero.
        if (cursor && marker)
            stats = m_pSource->Statistics(channel, *cursor, *marker);
        const bool figures = stats.count > 0;
        m_pTable->item(row, COLUMN_MIN)->setText(figures ? Fixed(stats.minimum, decimals) : QString());
        m_pTable->item(row, COLUMN_MAX)->setText(figures ? Fixed(stats.maximum, decimals) : QString());
        // The mean carries extra decimals beyond the channel's own.
        m_pTable->item(row, COLUMN_MEAN)->setText(figures ? Fixed(stats.mean, decimals + MEAN_EXTRA_DECIMALS)
                                                          : QString());
    }
    FitColumns();
}
