#include "views/LogView.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "platform/TickCount.h"
#include "protocols/Protocol.h"
#include "views/UiText.h"

namespace {

// Header texts are padded by this much when the columns are laid out, so
// that the header never looks cramped.
constexpr int HEADER_PADDING_PX = 15;
// Values are short numbers: the column is 50 pixels, as wide as five digits
// and a sign in a classic 8-point GUI font; with a larger font it grows to
// fit the same number with two decimals.
constexpr int VALUE_COLUMN_WIDTH_PX = 50;
const char* const VALUE_COLUMN_SAMPLE = "-0000.00";
constexpr int VALUE_COLUMN_MARGIN_PX = 8;
// A report list's rows are one line of text with a little air, not the
// roomy default of the item views.
constexpr int ROW_MARGIN_PX = 6;
// A person reads a figure no faster than ten times a second, and a value is
// then at most 100 ms late; the line brings up to 60 values a second, each
// of which would otherwise repaint the list.
constexpr int VALUE_REPAINT_INTERVAL_MS = 100;
// How often the list looks for values grown stale. The shortest limit of the
// freshness rule is half a second (a wideband channel); a fifth of that is
// as late as a stale value may stay.
constexpr int FRESHNESS_CHECK_MS = CFreshnessRule::CHANNEL_FLOOR_MS / 5;
// Rows of parameters that can be written are drawn in this colour.
const QColor WRITEABLE_ROW_COLOUR(0, 0, 255);

// Each row remembers the check state last handled, so that a change can be
// told from a repaint or a text update of the same item.
constexpr int ROLE_PARAMETER = Qt::UserRole;
constexpr int ROLE_HANDLED_CHECK = Qt::UserRole + 1;

const char* const COLUMN_HEADERS[CLogView::COLUMN_COUNT] = {UiText::COLUMN_PARAMETER, UiText::COLUMN_VALUE,
                                                             UiText::COLUMN_UNITS};

}  // namespace

CLogView::CLogView(QWidget* pParent)
    : QTableWidget(0, COLUMN_COUNT, pParent),
      m_editor(viewport()),
      m_walk(GetHwnd(), [this] { return ReadTick(); }),
      m_recorder([this](QString& strPath) { return PromptLogPath(strPath); }, [this] { return ReadLocalTime(); })
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + ROW_MARGIN_PX);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);

    for (int nColumn = 0; nColumn < COLUMN_COUNT; ++nColumn) {
        auto* pHeader = new QTableWidgetItem(QString::fromLatin1(COLUMN_HEADERS[nColumn]));
        pHeader->setTextAlignment((nColumn == COLUMN_VALUE ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        setHorizontalHeaderItem(nColumn, pHeader);
    }
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    setColumnWidth(COLUMN_PARAMETER, metrics.horizontalAdvance(COLUMN_HEADERS[COLUMN_PARAMETER]) + HEADER_PADDING_PX);
    setColumnWidth(COLUMN_VALUE, std::max(VALUE_COLUMN_WIDTH_PX,
                                          fontMetrics().horizontalAdvance(VALUE_COLUMN_SAMPLE) + VALUE_COLUMN_MARGIN_PX));
    setColumnWidth(COLUMN_UNITS, metrics.horizontalAdvance(COLUMN_HEADERS[COLUMN_UNITS]) + HEADER_PADDING_PX);

    connect(this, &QTableWidget::itemChanged, this, &CLogView::OnItemChanged);
    connect(&m_walk, &CLogWalk::CycleStarted, this, &CLogView::OnCycleStarted);
    connect(&m_recorder, &CLogRecorder::LogFileFailed, this, &CLogView::LogFileFailed);
    connect(&m_recorder, &CLogRecorder::RecordingChanged, this, &CLogView::RecordingChanged);
    connect(&m_recorder, &CLogRecorder::FileClosed, this, &CLogView::LogFileClosed);
    m_freshnessTimer.setInterval(FRESHNESS_CHECK_MS);
    connect(&m_freshnessTimer, &QTimer::timeout, this, &CLogView::CheckFreshness);
    m_valueRepaintTimer.setSingleShot(true);
    m_valueRepaintTimer.setInterval(VALUE_REPAINT_INTERVAL_MS);
    connect(&m_valueRepaintTimer, &QTimer::timeout, this, &CLogView::ShowPendingValues);
    connect(&m_editor, &CEditParam::Command, this, [this](int nCode) { m_editor.OnEditorCommand(nCode, GetHwnd()); });
}

CLogView::~CLogView()
{
    // Nobody listens any more: the file just keeps its whole rows.
    m_recorder.blockSignals(true);
    m_recorder.CloseNow();
}

std::uint32_t CLogView::ReadTick() const
{
    return GetTickCount();
}

void CLogView::SetLinks(const ViewLinks& links)
{
    const bool bProtocolGone = m_links.pProtocol && links.pProtocol != m_links.pProtocol;
    m_links = links;
    m_editor.SetLinks(links);
    m_walk.SetLinks(links.pProtocol, links.pAuxProtocol);
    if (bProtocolGone)
        OnLinkDown();
}

void CLogView::SetGroup(const ParameterGroup* pGroup)
{
    m_pGroup = pGroup;
    m_pendingValueTexts.clear();
    setRowCount(0);
    m_rowValues.clear();
    m_nChecked = 0;
    m_walk.SetGroup(pGroup);
    if (!pGroup) {
        UpdateFreshnessTimer();
        m_recorder.SetColumns({});
        emit CheckedRowsChanged();
        return;
    }

    const int nParams = static_cast<int>(pGroup->parameters.size());
    const int nChannels = m_links.pAuxProtocol ? m_links.pAuxProtocol->GetChannelCount() : 0;
    setRowCount(nParams + nChannels);
    m_rowValues.assign(static_cast<std::size_t>(nParams + nChannels), RowValue{});
    // The rows ticked as they are added count once, as one change: a chart
    // following the list must never see half of them and drop the others'
    // history.
    m_bFilling = true;
    for (int i = 0; i < nParams; ++i)
        AddRow(i, pGroup->parameters[static_cast<std::size_t>(i)]);
    for (int i = 0; i < nChannels; ++i)
        AddRow(nParams + i, &m_links.pAuxProtocol->GetChannel(i));
    m_bFilling = false;
    resizeColumnToContents(COLUMN_PARAMETER);
    m_walk.SetAuxInput(m_links.pAuxProtocol);
    m_recorder.SetColumns(LoggedColumns());
    UpdateFreshnessTimer();
    emit CheckedRowsChanged();
}

void CLogView::AddRow(int nRow, ParameterDef* pParam)
{
    auto* pName = new QTableWidgetItem(QString::fromStdU16String(pParam->name));
    pName->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    pName->setCheckState(Qt::Unchecked);
    pName->setData(ROLE_PARAMETER, QVariant::fromValue(static_cast<void*>(pParam)));
    pName->setData(ROLE_HANDLED_CHECK, false);

    auto* pValue = new QTableWidgetItem();
    pValue->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    pValue->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* pUnits = new QTableWidgetItem();
    pUnits->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (pParam->unit)
        pUnits->setText(QString::fromStdU16String(pParam->unit->Label(m_links.bImperialUnits)));

    if (pParam->flags & PARAM_WRITEABLE) {
        for (QTableWidgetItem* pItem : {pName, pValue, pUnits})
            pItem->setForeground(WRITEABLE_ROW_COLOUR);
    }
    setItem(nRow, COLUMN_PARAMETER, pName);
    setItem(nRow, COLUMN_VALUE, pValue);
    setItem(nRow, COLUMN_UNITS, pUnits);
    // Set once the row is in the list, so that it counts like a user's tick.
    if (pParam->logged)
        pName->setCheckState(Qt::Checked);
}

void CLogView::OnItemChanged(QTableWidgetItem* pItem)
{
    if (!pItem || pItem->column() != COLUMN_PARAMETER || pItem->row() < 0)
        return;
    const bool bChecked = pItem->checkState() == Qt::Checked;
    if (bChecked == pItem->data(ROLE_HANDLED_CHECK).toBool())
        return;
    pItem->setData(ROLE_HANDLED_CHECK, bChecked);
    ParameterDef* pParam = GetRowParameter(pItem->row());
    if (!pParam)
        return;

    if (bChecked) {
        pParam->logged = true;
        ++m_nChecked;
    } else {
        SetValueText(pItem->row(), QString());
        m_rowValues[static_cast<std::size_t>(pItem->row())] = RowValue{};
        --m_nChecked;
        pParam->logged = false;
    }
    // The log file gets a header block for the new selection before its next row.
    m_recorder.SetColumns(LoggedColumns());
    m_walk.OnMarkChanged(bChecked);
    UpdateFreshnessTimer();
    if (!m_bFilling)
        emit CheckedRowsChanged();
}

void CLogView::StartRecording()
{
    if (m_pGroup)
        m_recorder.StartRecording();
}

void CLogView::AppendToLastLog()
{
    if (m_pGroup)
        m_recorder.AppendToLastLog();
}

bool CLogView::PromptLogPath(QString& strPath)
{
    QFileDialog dialog(this, QString(), strPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("Comma separated values (*.csv)"), QStringLiteral("Text Files (*.txt)"),
                           // "*" rather than "*.*": on Linux many files have no dot.
                           QStringLiteral("All Files (*)")});
    // An existing file is appended to, never truncated, so there is nothing
    // to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    strPath = dialog.selectedFiles().constFirst();
    return true;
}

ParameterDef* CLogView::GetRowParameter(int nRow) const
{
    const QTableWidgetItem* pItem = (nRow >= 0 && nRow < rowCount()) ? item(nRow, COLUMN_PARAMETER) : nullptr;
    return pItem ? static_cast<ParameterDef*>(pItem->data(ROLE_PARAMETER).value<void*>()) : nullptr;
}

QString CLogView::GetRowUnits(int nRow) const
{
    const QTableWidgetItem* pItem = item(nRow, COLUMN_UNITS);
    return pItem ? pItem->text() : QString();
}

QString CLogView::GetInfoTip(int nRow) const
{
    const ParameterDef* pParam = GetRowParameter(nRow);
    if (!pParam)
        return QString();
    QString strTip = QString::fromStdU16String(pParam->name);
    if (pParam->flags & PARAM_WRITEABLE)
        strTip += QString::fromLatin1(UiText::WRITEABLE_SUFFIX);
    strTip += QStringLiteral(" - ");
    strTip += QString::fromStdU16String(pParam->description);
    return strTip;
}

bool CLogView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(event);
        const QModelIndex at = indexAt(pHelp->pos());
        QString strTip = GetInfoTip(at.row());
        if (at.column() == COLUMN_VALUE && !GetValueAgeTip(at.row()).isEmpty())
            strTip += QLatin1Char('\n') + GetValueAgeTip(at.row());
        if (strTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(pHelp->globalPos(), strTip, viewport());
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

void CLogView::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PROTOCOL_CONNECTED:
        if (wParam != 0)
            m_walk.Restart();
        else
            OnLinkDown();
        break;
    case WM_PROTOCOL_READ_PARAMETER:
        OnReadParameter(static_cast<std::uint32_t>(wParam), reinterpret_cast<const ParameterDef*>(lParam));
        break;
    case CLogWalk::WM_LOGVIEW_DROP_FENCE:
        m_walk.OnDropFence();
        break;
    default:
        // Write confirmations and the rest are meant for other views.
        break;
    }
}

void CLogView::SetValueText(int nRow, const QString& strText)
{
    // A value still waiting must not overwrite this text later.
    m_pendingValueTexts.erase(nRow);
    if (QTableWidgetItem* pItem = item(nRow, COLUMN_VALUE))
        pItem->setText(strText);
}

void CLogView::ShowValueText(int nRow, const QString& strText)
{
    if (m_valueRepaintTimer.isActive()) {
        m_pendingValueTexts[nRow] = strText;
        return;
    }
    SetValueText(nRow, strText);
    m_valueRepaintTimer.start();
}

void CLogView::ShowPendingValues()
{
    // A quiet interval leaves the timer stopped: the next value shows at once.
    if (m_pendingValueTexts.empty())
        return;
    for (const auto& [nRow, strText] : std::exchange(m_pendingValueTexts, {}))
        SetValueText(nRow, strText);
    m_valueRepaintTimer.start();
}

int CLogView::ParameterRowCount() const
{
    return m_pGroup ? static_cast<int>(m_pGroup->parameters.size()) : 0;
}

int CLogView::ChannelRowCount() const
{
    return rowCount() - ParameterRowCount();
}

int CLogView::IndexInGroup(const ParameterDef* pParam) const
{
    if (!m_pGroup)
        return -1;
    const auto& params = m_pGroup->parameters;
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i] == pParam)
            return static_cast<int>(i);
    }
    return -1;
}
