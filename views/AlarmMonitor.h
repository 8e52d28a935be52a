// The window's alarms: the values the live list shows go to the alarm
// engine, and what it raises or clears comes out as texts for the status
// bar, entries of the session's Alarms list and, while recording, lines of
// the alarms file beside the log. One adapter call feeds the engine, from
// the list's one signal for a value shown or taken away.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "live/AlarmEngine.h"
#include "live/AlarmText.h"

class CLogView;

class CAlarmMonitor : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QTime time;
        QString name;
        QString value;  // with its unit
        QString limit;  // with its unit
        AlarmLevel level = AlarmLevel::Warning;
        bool bCleared = false;
    };

    explicit CAlarmMonitor(QObject* pParent = nullptr);

    void Follow(CLogView* pList);
    // The vehicle whose stored limits apply and the unit system in force;
    // the alarms start afresh.
    void SetVehicle(const VehicleDef* pVehicle, bool bImperial);
    // The limits of a value in the unit in force, for the gauges' bands.
    std::vector<AlarmLimit> LimitsOf(const ParameterDef& param);
    // The highest level of the value's alarms that are raised, none when none is.
    std::optional<AlarmLevel> ActiveLevel(const ParameterDef& param) const;
    // A danger alarm raised and not acknowledged: a reason to flash.
    bool IsSounding(const ParameterDef& param) const;
    void Acknowledge();
    const std::vector<Entry>& Entries() const { return m_entries; }

    // The adapter: a value shown by the list (NaN: not fresh, or no number).
    void OnValue(const ParameterDef* pParam, float value);

signals:
    // "Coolant Temperature 112 °C: above the danger limit 110 °C"
    void AlarmRaised(const QString& strText);
    void AlarmsChanged();

private:
    AlarmValueFormat FormatOf(const ParameterDef& param) const;
    void Configure(const ParameterDef& param);
    void Record(const AlarmEvent& event, const AlarmValueFormat& format);

    CLogView* m_pList = nullptr;
    const VehicleDef* m_pVehicle = nullptr;
    bool m_bImperial = false;
    CAlarmEngine m_engine;
    std::map<std::string, std::vector<AlarmLimit>> m_limits;  // by name, as configured
    std::vector<Entry> m_entries;
    QElapsedTimer m_clock;
};
