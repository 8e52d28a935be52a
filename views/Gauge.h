// One gauge of the dashboard: the value's name, the value in large digits
// with its unit, a bar with the warning and danger bands drawn on it, and
// the peak and low held since the last reset (a click resets them). An
// empty gauge reads "—" while the value is not fresh, or the controller's
// own word ("Heating") while it has one. Drawn with QPainter.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "live/AlarmEngine.h"

class CGauge : public QWidget {
    Q_OBJECT
public:
    enum class State { Normal, Warning, Danger };

    explicit CGauge(QWidget* pParent = nullptr);

    void SetFormat(const QString& strName, const QString& strUnit, int nDecimals);
    void SetLimits(const std::vector<AlarmLimit>& limits);
    // A fresh value, or none with the word to show instead (empty: "—").
    void SetValue(double value);
    void SetNoValue(const QString& strWord = QString());
    void SetState(State state, bool bFlashing);
    void ResetHeld();

    // What the gauge shows, for the tests and the tips.
    QString ValueText() const;
    State GetState() const { return m_state; }
    bool IsFlashing() const { return m_bFlashing; }
    std::optional<double> Peak() const { return m_peak; }
    std::optional<double> Low() const { return m_low; }
    // The flash's phase, toggled by the dashboard for all its gauges at once.
    void SetFlashPhase(bool bOn);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The bar's scale: the limits with room around them, widened by what was seen.
    std::pair<double, double> Range() const;
    QString Number(double value) const;

    QString m_strName;
    QString m_strUnit;
    int m_nDecimals = 0;
    std::vector<AlarmLimit> m_limits;
    std::optional<double> m_value;
    QString m_strWord;
    std::optional<double> m_peak;
    std::optional<double> m_low;
    State m_state = State::Normal;
    bool m_bFlashing = false;
    bool m_bFlashOn = false;
};
