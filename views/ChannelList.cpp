/*
 * Lists a sample source's channels in a tree next to Combine and Separate buttons, and edits a
 * CStripLayout held by reference. Each row stores its channel index as user data, and every edit
 * goes through that index. Checking a row shows or hides the channel, while the buttons and
 * context menu regroup the selected rows. After each change the Strip column is renumbered and
 * LayoutChanged is emitted. m_filling marks changes the code makes itself, so they are not taken
 * for user toggles.
 */
#include "views/ChannelList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "logfile/SampleSource.h"
#include "views/ComputedMark.h"
#include "views/StripChart.h"

namespace {

enum Column { COLUMN_CHANNEL, COLUMN_UNIT, COLUMN_STRIP };
constexpr int SWATCH_PX = 12;

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(SWATCH_PX, SWATCH_PX);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A one-pixel transparent border keeps swatches of neighbouring rows apart.
    painter.fillRect(QRect(1, 1, SWATCH_PX - 2, SWATCH_PX - 2), colour);
    return QIcon(pixmap);
}

}  // namespace

CChannelList::CChannelList(CStripLayout& layout, QWidget* pParent) : QWidget(pParent), m_layout(layout)
{
    m_pTree = new QTreeWidget;
    m_pTree->setObjectName(QStringLiteral("channelList"));
    m_pTree->setHeaderLabels({tr("Channel"), tr("Unit"), tr("Strip")});
    m_pTree->setRootIsDecorated(false);
    m_pTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A long name keeps its start and its end; the whole is its tooltip.
    m_pTree->setTextElideMode(Qt::ElideMiddle);
    m_pTree->header()->setStretchLastSection(false);
    m_pTree->header()->setSectionResizeMode(COLUMN_CHANNEL, QHeaderView::Stretch);
    m_pTree->header()->setSectionResizeMode(COLUMN_UNIT, QHeaderView::ResizeToContents);
    m_pTree->header()->setSectionResizeMode(COLUMN_STRIP, QHeaderView::ResizeToContents);
    m_pCombine = new QPushButton(tr("&Combine"));
    m_pCombine->setToolTip(tr("Draw the selected channels in one strip"));
    m_pSeparate = new QPushButton(tr("&Separate"));
    m_pSeparate->setToolTip(tr("Give each selected channel a strip of its own"));

    m_pRefusal = new QLabel;
    m_pRefusal->setObjectName(QStringLiteral("combineRefusal"));
    m_pRefusal->setWordWrap(true);
    // Stays hidden until a combine is refused. Refusal reads its text from here.
    m_pRefusal->hide();

    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_pCombine);
    pButtons->addWidget(m_pSeparate);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pTree);
    pLayout->addLayout(pButtons);
    pLayout->addWidget(m_pRefusal);

    connect(m_pCombine, &QPushButton::clicked, this, &CChannelList::CombineSelected);
    connect(m_pSeparate, &QPushButton::clicked, this, &CChannelList::SeparateSelected);
    connect(m_pTree, &QTreeWidget::itemChanged, this, &CChannelList::OnItemChanged);
    connect(m_pTree, &QWidget::customContextMenuRequested, this, &CChannelList::OnContextMenu);
}

void CChannelList::SetSource(const ISampleSource* pSource)
{
    // setCheckState emits itemChanged; while m_filling is set, OnItemChanged ignores it instead of
    // treating it as the user toggling a channel.
    m_filling = true;
    m_pTree->clear();
    m_units.clear();
    m_pRefusal->hide();
    // A null source leaves an empty list.
    const std::size_t count = pSource ? pSource->ChannelCount() : 0;
    for (std::size_t channel = 0; channel < count; ++channel) {
        const SourceChannel info = pSource->Channel(channel);
        auto* pItem = new QTreeWidgetItem(m_pTree);
        pItem->setText(COLUMN_CHANNEL, QString::fromStdString(info.name));
        pItem->setToolTip(COLUMN_CHANNEL, pItem->text(COLUMN_CHANNEL));
        // A computed channel in italics, its expression in the tooltip.
        if (!info.expression.empty()) {
            pItem->setFont(COLUMN_CHANNEL, ComputedFont(pItem->font(COLUMN_CHANNEL)));
            pItem->setToolTip(COLUMN_CHANNEL, ComputedToolTip(pItem->text(COLUMN_CHANNEL), info.expression));
        }
        pItem->setText(COLUMN_UNIT, QString::fromStdString(info.unit));
        // m_units is indexed by channel number, since it is filled in channel order from 0.
        m_units.push_back(QString::fromStdString(info.unit));
        pItem->setIcon(COLUMN_CHANNEL, Swatch(CStripChart::ChannelColour(channel)));
        pItem->setData(COLUMN_CHANNEL, Qt::UserRole, static_cast<qulonglong>(channel));
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(COLUMN_CHANNEL, m_layout.IsShown(channel) ? Qt::Checked : Qt::Unchecked);
        pItem->setTextAlignment(COLUMN_STRIP, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_filling = false;
    UpdateStripColumn();
}

std::vector<std::size_t> CChannelList::SelectedChannels() const
{
    std::vector<std::size_t> channels;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = m_pTree->topLevelItem(i);
        if (pItem->isSelected())
            channels.push_back(pItem->data(COLUMN_CHANNEL, Qt::UserRole).toULongLong());
    }
    return channels;
}

void CChannelList::CombineSelected()
{
    const std::vector<std::size_t> channels = SelectedChannels();
    // With fewer than two rows selected there is nothing to combine.
    if (channels.size() < 2)
        return;
    // The units of the strip as it would be, in the order they come.
    CStripLayout combined = m_layout;
    combined.Combine(channels);
    QStringList units;
    for (const std::vector<std::size_t>& strip : combined.Strips()) {
        // Only the strip that holds the first selected channel counts, because after Combine it
        // holds all of the selected channels.
        if (std::find(strip.begin(), strip.end(), channels.front()) == strip.end())
            continue;
        for (std::size_t channel : strip) {
            // A channel without a known unit counts with an empty unit.
            const QString unit = channel < m_units.size() ? m_units[channel] : QString();
            // Units are compared ignoring case, and the first spelling is kept. For example,
            // "kPa", "KPA" and "%" make 2 units.
            if (!units.contains(unit, Qt::CaseInsensitive))
                units << unit;
        }
    }
    // The layout is left as it was, and the label explains why and names the units.
    if (units.size() > MAX_UNITS_PER_STRIP) {
        m_pRefusal->setText(tr("Not combined: a strip has an axis on each side, so it shows two units at most "
                               "(here %1).")
                                .arg(units.join(QStringLiteral(", "))));
        m_pRefusal->show();
        return;
    }
    m_pRefusal->hide();
    m_layout = combined;
    UpdateStripColumn();
    emit LayoutChanged();
}

QString CChannelList::Refusal() const
{
    // isVisibleTo(this) still reports the refusal while the list itself is hidden.
    return m_pRefusal->isVisibleTo(this) ? m_pRefusal->text() : QString();
}

void CChannelList::SeparateSelected()
{
    const std::vector<std::size_t> channels = SelectedChannels();
    if (channels.empty())
        return;
    m_layout.Separate(channels);
    UpdateStripColumn();
    emit LayoutChanged();
}

void CChannelList::UpdateStripColumn()
{
    // setText emits itemChanged, so the flag is set while the column is rewritten.
    m_filling = true;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = m_pTree->topLevelItem(i);
        const int strip = m_layout.StripNumber(pItem->data(COLUMN_CHANNEL, Qt::UserRole).toULongLong());
        // A strip number of 0 or less leaves the cell blank.
        pItem->setText(COLUMN_STRIP, strip > 0 ? QString::number(strip) : QString());
    }
    m_filling = false;
}

void CChannelList::OnItemChanged(QTreeWidgetItem* pItem, int column)
{
    if (m_filling || column != COLUMN_CHANNEL)
        return;
    const std::size_t channel = pItem->data(COLUMN_CHANNEL, Qt::UserRole).toULongLong();
    const bool shown = pItem->checkState(COLUMN_CHANNEL) == Qt::Checked;
    // An itemChanged in the channel column that leaves the check state as it was is not a toggle
    // and changes nothing.
    if (shown == m_layout.IsShown(channel))
        return;
    m_layout.SetShown(channel, shown);
    UpdateStripColumn();
    emit LayoutChanged();
}

void CChannelList::OnContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* pCombine = menu.addAction(tr("Combine in One Strip"), this, &CChannelList::CombineSelected);
    // The enabled states follow the same guards that CombineSelected and SeparateSelected apply.
    pCombine->setEnabled(SelectedChannels().size() >= 2);
    QAction* pSeparate = menu.addAction(tr("Separate Strips"), this, &CChannelList::SeparateSelected);
    pSeparate->setEnabled(!SelectedChannels().empty());
    // The tree reports the request position in its viewport's coordinates, so the viewport maps it
    // to the screen.
    menu.exec(m_pTree->viewport()->mapToGlobal(pos));
}
