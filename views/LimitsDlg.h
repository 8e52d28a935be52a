// The Limits dialog: one parameter's warning and danger limits, below and
// above, in the unit system in force. An empty field is no limit; "Use
// Defaults" drops the user's set, so the defaults and the definitions apply.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <optional>

#include "definitions/Definitions.h"

class CLimitsDlg : public QDialog {
    Q_OBJECT
public:
    CLimitsDlg(const ParameterDef& param, const ValueLimits& shown, bool bImperial, QWidget* pParent = nullptr);

    // After OK: the user's set in the metric unit; none after "Use Defaults".
    const std::optional<ValueLimits>& GetLimits() const { return m_limits; }

    // The four fields, in the order warnLow, warnHigh, dangerLow, dangerHigh.
    QLineEdit* Field(int nIndex) { return &m_fields[nIndex]; }

private:
    void OnOk();

    const ParameterDef& m_param;
    const bool m_bImperial;
    QLineEdit m_fields[4];
    std::optional<ValueLimits> m_limits;
};
