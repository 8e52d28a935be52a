/*
 * Lays out one gauge per followed parameter in a near-square grid, with an optional alarm list and
 * acknowledge button below it. Follow hooks the dashboard to a log view's values and to an alarm
 * monitor. SetGauges rebuilds the gauges and m_params in matching order, so index i of each refers
 * to the same parameter. OnValue feeds numbers or status words to the gauges. OnAlarmsChanged sets
 * each gauge's state, runs the flash timer while any gauge flashes and appends new monitor entries
 * to the list.
 */
#include "views/Dashboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "auxinputs/AuxProtocol.h"
#include "definitions/Definitions.h"
#include "views/AlarmMonitor.h"
#include "views/Gauge.h"
#include "views/LogView.h"

namespace {

// Columns for n gauges: as many as rows, one more where they do not square
// (4 gauges: 2 x 2, 12: 4 x 3).
int ColumnsFor(int nGauges)
{
    // Five gauges give ceil(sqrt 5) = 3 columns and so two rows. Zero gauges still give one
    // column.
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(nGauges)))));
}

}  // namespace

CDashboard::CDashboard(bool bWithAlarmList, QWidget* pParent) : QWidget(pParent), m_acknowledge(tr("&Acknowledge"))
{
    auto* pLayout = new QVBoxLayout(this);
    m_pGrid = new QGridLayout(&m_gaugeArea);
    m_pGrid->setContentsMargins(0, 0, 0, 0);
    // The gauge area takes three parts of the height for the alarm list's one.
    pLayout->addWidget(&m_gaugeArea, 3);
    m_alarmList.setObjectName(QStringLiteral("alarmList"));
    m_alarmList.setRootIsDecorated(false);
    m_alarmList.setHeaderLabels({tr("Time"), tr("Name"), tr("Value"), tr("Limit"), tr("Alarm")});
    m_alarmList.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_acknowledge.setObjectName(QStringLiteral("acknowledgeAlarms"));
    m_acknowledge.setToolTip(tr("Silence the danger alarms until they clear"));
    if (bWithAlarmList) {
        auto* pRow = new QHBoxLayout;
        pRow->addWidget(new QLabel(tr("Alarms"), this));
        pRow->addStretch();
        pRow->addWidget(&m_acknowledge);
        pLayout->addLayout(pRow);
        pLayout->addWidget(&m_alarmList, 1);
    } else {
        // Without the list both widgets stay hidden, and FillAlarmList then does nothing.
        m_alarmList.hide();
        m_acknowledge.hide();
    }
    connect(&m_acknowledge, &QPushButton::clicked, this, [this] {
        // With no monitor set, a click does nothing.
        if (m_pMonitor)
            m_pMonitor->Acknowledge();
    });
    m_flashTimer.setInterval(FLASH_INTERVAL_MS);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        // Every gauge gets the same phase, so the flashing gauges blink together.
        m_bFlashOn = !m_bFlashOn;
        for (CGauge* pGauge : m_gauges)
            pGauge->SetFlashPhase(m_bFlashOn);
    });
}

void CDashboard::Follow(CLogView* pList, CAlarmMonitor* pMonitor)
{
    m_pList = pList;
    m_pMonitor = pMonitor;
    connect(pList, &CLogView::ValueShown, this, &CDashboard::OnValue);
    // The monitor hears the value first (it was connected first), so the
    // gauge's state below follows the same sample.
    connect(pMonitor, &CAlarmMonitor::AlarmsChanged, this, &CDashboard::OnAlarmsChanged);
}

void CDashboard::SetGauges(const std::vector<const ParameterDef*>& params, bool bImperial)
{
    // The old gauges are deleted before the new ones are made, so the grid holds only the current
    // set.
    for (CGauge* pGauge : m_gauges)
        delete pGauge;
    m_gauges.clear();
    m_params = params;
    const int nColumns = ColumnsFor(static_cast<int>(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParameterDef& param = *params[i];
        auto* pGauge = new CGauge(&m_gaugeArea);
        pGauge->setObjectName(QStringLiteral("gauge%1").arg(i));
        pGauge->SetFormat(QString::fromStdU16String(param.name),
                          param.unit ? QString::fromStdU16String(param.unit->Label(bImperial)) : QString(),
                          param.decimals);
        // Limits come from the monitor only once Follow has been called; gauges made before that
        // are not given limits.
        if (m_pMonitor)
            pGauge->SetLimits(m_pMonitor->LimitsOf(param));
        // Gauges fill the grid row by row: with 3 columns, index 4 goes to row 1, column 1.
        m_pGrid->addWidget(pGauge, static_cast<int>(i) / nColumns, static_cast<int>(i) % nColumns);
        m_gauges.push_back(pGauge);
    }
    // New gauges take their alarm state at once instead of waiting for the monitor's next change.
    OnAlarmsChanged();
}

CGauge* CDashboard::GetGauge(int nIndex) const
{
    // An index out of range gives null.
    return nIndex >= 0 && nIndex < GetGaugeCount() ? m_gauges[static_cast<std::size_t>(nIndex)] : nullptr;
}

void CDashboard::OnValue(const ParameterDef* pParam, float value)
{
    // Every gauge that shows pParam is updated, matched by pointer.
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i] != pParam)
            continue;
        if (!std::isnan(value)) {
            m_gauges[i]->SetValue(value);
            continue;
        }
        // No number: the controller's own word while it has one, else "—".
        QString strWord;
        // Only auxiliary parameters are looked up, and only when an aux source is set. With no
        // match the word stays empty.
        for (int c = 0; m_pAux && (pParam->flags & PARAM_AUXILIARY) && c < m_pAux->GetChannelCount(); ++c) {
            if (&m_pAux->GetChannel(c) == pParam)
                strWord = QString::fromStdU16String(m_pAux->GetChannelStatus(c));
        }
        m_gauges[i]->SetNoValue(strWord);
    }
}

void CDashboard::OnAlarmsChanged()
{
    bool bAnyFlashing = false;
    for (std::size_t i = 0; m_pMonitor && i < m_params.size(); ++i) {
        const std::optional<AlarmLevel> level = m_pMonitor->ActiveLevel(*m_params[i]);
        const CGauge::State state = !level                          ? CGauge::State::Normal
                                    : *level == AlarmLevel::Danger ? CGauge::State::Danger
                                                                   : CGauge::State::Warning;
        // A danger flashes until it is acknowledged; a warning stays lit.
        const bool bFlashing = m_pMonitor->IsSounding(*m_params[i]);
        m_gauges[i]->SetState(state, bFlashing);
        bAnyFlashing = bAnyFlashing || bFlashing;
    }
    // The timer is started only when it is idle, so a blink already running keeps its rhythm. It
    // is stopped once nothing flashes.
    if (bAnyFlashing && !m_flashTimer.isActive())
        m_flashTimer.start();
    else if (!bAnyFlashing)
        m_flashTimer.stop();
    FillAlarmList();
}

void CDashboard::FillAlarmList()
{
    if (!m_pMonitor || m_alarmList.isHidden())
        return;
    const std::vector<CAlarmMonitor::Entry>& entries = m_pMonitor->Entries();
    // Extra rows are dropped from the end when the monitor holds fewer entries than the list
    // shows.
    while (m_alarmList.topLevelItemCount() > static_cast<int>(entries.size()))
        delete m_alarmList.takeTopLevelItem(m_alarmList.topLevelItemCount() - 1);
    // Only entries past the rows already shown are added; rows already in the list are left as
    // they are.
    for (std::size_t i = static_cast<std::size_t>(m_alarmList.topLevelItemCount()); i < entries.size(); ++i) {
        const CAlarmMonitor::Entry& e = entries[i];
        const QString strKind = e.bCleared ? tr("cleared")
                                : e.level == AlarmLevel::Danger ? tr("danger")
                                                                : tr("warning");
        m_alarmList.addTopLevelItem(new QTreeWidgetItem(
            QStringList{e.time.toString(QStringLiteral("HH:mm:ss")), e.name, e.value, e.limit, strKind}));
    }
    if (!entries.empty())
        m_alarmList.scrollToBottom();
}
