// The Limits dialog: one parameter's warning and danger limits, below and
// above, in the unit system in force. An empty field is no limit; "Use
// Defaults" drops the user's set, so the defaults and the definitions apply.
// Below them the switches for every alarm's tone and spoken text.
#pragma once

#include <QCheckBox>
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

    // What every alarm does beside the window's own signs: a tone, the spoken text.
    void SetAlarmOutputs(bool bSound, bool bSpeech);
    bool IsSoundChosen() const { return m_sound.isChecked(); }
    bool IsSpeechChosen() const { return m_speech.isChecked(); }

private:
    void OnOk();

    const ParameterDef& m_param;
    const bool m_bImperial;
    QLineEdit m_fields[4];
    QCheckBox m_sound;
    QCheckBox m_speech;
    std::optional<ValueLimits> m_limits;
};
