// The dashboard: a grid of gauges, one per chosen parameter or channel, fed
// by the live list's values and coloured by the alarm monitor; below it the
// session's Alarms list with Acknowledge (the full-screen one shows only the
// gauges).
#pragma once

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

class CAlarmMonitor;
class CAuxProtocol;
class CGauge;
class CLogView;
class QGridLayout;
struct ParameterDef;

class CDashboard : public QWidget {
    Q_OBJECT
public:
    // The flash of a band in alarm: on and off twice a second.
    static constexpr int FLASH_INTERVAL_MS = 500;

    explicit CDashboard(bool bWithAlarmList, QWidget* pParent = nullptr);

    void Follow(CLogView* pList, CAlarmMonitor* pMonitor);
    // The input whose channels may show a state word instead of a value.
    void SetAuxInput(CAuxProtocol* pAux) { m_pAux = pAux; }
    void SetGauges(const std::vector<const ParameterDef*>& params, bool bImperial);
    const std::vector<const ParameterDef*>& GetGaugeParams() const { return m_params; }
    CGauge* GetGauge(int nIndex) const;
    int GetGaugeCount() const { return static_cast<int>(m_gauges.size()); }
    QTreeWidget* GetAlarmList() { return &m_alarmList; }

private:
    void OnValue(const ParameterDef* pParam, float value);
    void OnAlarmsChanged();
    void FillAlarmList();

    CLogView* m_pList = nullptr;
    CAlarmMonitor* m_pMonitor = nullptr;
    CAuxProtocol* m_pAux = nullptr;
    QWidget m_gaugeArea;
    QGridLayout* m_pGrid = nullptr;
    std::vector<const ParameterDef*> m_params;
    std::vector<CGauge*> m_gauges;
    QTreeWidget m_alarmList;
    QPushButton m_acknowledge;
    QTimer m_flashTimer;
    bool m_bFlashOn = false;
};
