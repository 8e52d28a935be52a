/*
 * Feeds each value the followed list shows into an alarm engine, and turns the engine's events
 * into entries, status texts and, while the list records, lines of the alarms file. Limits are set
 * up per parameter name the first time its value arrives, and cached in m_limits. SetVehicle
 * empties the engine and the cache, so every name is set up again from the new vehicle's stored
 * limits and unit system. Sample times are milliseconds of m_clock, and every reported change ends
 * in AlarmsChanged.
 */
#include "views/AlarmMonitor.h"

#include <cmath>

#include "definitions/TextEncoding.h"
#include "live/AlarmFile.h"
#include "live/LimitStore.h"
#include "live/Limits.h"
#include "views/LogRecorder.h"
#include "views/LogView.h"

CAlarmMonitor::CAlarmMonitor(QObject* pParent) : QObject(pParent)
{
    m_clock.start();
}

void CAlarmMonitor::Follow(CLogView* pList)
{
    m_pList = pList;
    connect(pList, &CLogView::ValueShown, this, &CAlarmMonitor::OnValue);
}

void CAlarmMonitor::SetVehicle(const VehicleDef* pVehicle, bool bImperial)
{
    m_pVehicle = pVehicle;
    m_bImperial = bImperial;
    // Once the cache is empty, Configure reads each name's limits again on its next value, in the
    // new unit system.
    m_engine.RemoveAll();
    m_limits.clear();
    emit AlarmsChanged();
}

AlarmValueFormat CAlarmMonitor::FormatOf(const ParameterDef& param) const
{
    return {ToUtf8(param.name), param.decimals, param.unit ? ToUtf8(param.unit->Label(m_bImperial)) : std::string()};
}

void CAlarmMonitor::Configure(const ParameterDef& param)
{
    const std::string name = ToUtf8(param.name);
    // One setup per name until SetVehicle. The key is the UTF-8 name, so two parameters with the
    // same name share limits.
    if (m_limits.count(name))
        return;
    std::optional<ValueLimits> userEdits;
    // Without a vehicle no user edits are read, and ResolveLimits gets an empty optional.
    if (m_pVehicle)
        userEdits = ReadUserLimits(*m_pVehicle, param.name);
    std::vector<AlarmLimit> limits = AlarmLimitsOf(param, ResolveLimits(param, userEdits), m_bImperial);
    m_engine.SetLimits(name, limits, param.decimals);
    m_limits[name] = std::move(limits);
}

std::vector<AlarmLimit> CAlarmMonitor::LimitsOf(const ParameterDef& param)
{
    Configure(param);
    // Configure runs first, so operator[] finds the stored entry and never inserts an empty one.
    return m_limits[ToUtf8(param.name)];
}

std::optional<AlarmLevel> CAlarmMonitor::ActiveLevel(const ParameterDef& param) const
{
    std::optional<AlarmLevel> level;
    const std::string name = ToUtf8(param.name);
    for (const CAlarmEngine::Active& active : m_engine.ActiveAlarms()) {
        // The first active alarm of the name sets the level, and any later Danger alarm replaces
        // it. So the result is Danger whenever one is active.
        if (active.name == name && (!level || active.limit.level == AlarmLevel::Danger))
            level = active.limit.level;
    }
    return level;
}

bool CAlarmMonitor::IsSounding(const ParameterDef& param) const
{
    const std::string name = ToUtf8(param.name);
    for (const CAlarmEngine::Active& active : m_engine.ActiveAlarms()) {
        if (active.name == name && active.limit.level == AlarmLevel::Danger && !active.bAcknowledged)
            return true;
    }
    return false;
}

void CAlarmMonitor::Acknowledge()
{
    m_engine.Acknowledge();
    emit AlarmsChanged();
}

void CAlarmMonitor::OnValue(const ParameterDef* pParam, float value)
{
    if (!pParam)
        return;
    Configure(*pParam);
    // NaN gives a sample with no number that is marked not fresh; what that does to raised alarms
    // is the engine's rule.
    const bool bFresh = !std::isnan(value);
    const AlarmSample sample{ToUtf8(pParam->name), bFresh ? std::optional<double>(value) : std::nullopt, bFresh,
                             m_clock.elapsed()};
    const std::vector<AlarmEvent> events = m_engine.OnSample(sample);
    // With no events there is nothing to record and no signal.
    if (events.empty())
        return;
    const AlarmValueFormat format = FormatOf(*pParam);
    for (const AlarmEvent& event : events)
        Record(event, format);
    emit AlarmsChanged();
}

void CAlarmMonitor::Record(const AlarmEvent& event, const AlarmValueFormat& format)
{
    const auto withUnit = [&format](const std::string& number) {
        return QString::fromStdString(format.unit.empty() ? number : number + " " + format.unit);
    };
    m_entries.push_back({QTime::currentTime(), QString::fromStdString(format.name),
                         withUnit(AlarmNumberText(event.value, format.decimals)),
                         withUnit(AlarmLimitText(event.limit, format.decimals)), event.limit.level,
                         event.kind == AlarmEvent::Kind::Cleared});
    // The alarms file is written only while the list records; its path comes from the log's path.
    if (m_pList && m_pList->IsRecording())
        AppendAlarmLine(AlarmFilePath(m_pList->GetLogPath().toStdString()),
                        AlarmFileLine(CurrentLogTimeOfDay(), event, format));
    // Only raised alarms reach the status bar; a cleared one is only an entry.
    if (event.kind == AlarmEvent::Kind::Raised)
        emit AlarmRaised(QString::fromStdString(AlarmStatusText(event, format)));
}
