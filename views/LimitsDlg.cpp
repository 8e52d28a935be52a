/*
 * Edits one parameter's four limits in the display unit and hands them back in the metric unit.
 * The constructor fills each field from shown, converted with ToDisplayUnit. OnOk parses every
 * field, converts it with ToMetricUnit into m_limits and accepts. "Use Defaults" also accepts, but
 * with m_limits empty. The two check boxes are set with SetAlarmOutputs before the dialog runs and
 * are read afterwards.
 */
#include "views/LimitsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "live/Limits.h"

namespace {

// These two arrays run in parallel with m_fields: index i names the same limit in all three, in
// the order Field() documents.
constexpr std::optional<float> ValueLimits::*FIELD_LIMITS[] = {&ValueLimits::warnLow, &ValueLimits::warnHigh,
                                                                &ValueLimits::dangerLow, &ValueLimits::dangerHigh};
const char* const FIELD_LABELS[] = {"Warning &below:", "Warning &above:", "Danger b&elow:", "Danger a&bove:"};

}  // namespace

CLimitsDlg::CLimitsDlg(const ParameterDef& param, const ValueLimits& shown, bool bImperial, QWidget* pParent)
    : QDialog(pParent), m_param(param), m_bImperial(bImperial)
{
    setWindowTitle(tr("Limits"));
    const QString unit = param.unit ? QString::fromStdU16String(param.unit->Label(bImperial)) : QString();
    auto* pLayout = new QVBoxLayout(this);
    // A unit whose label is blank or only spaces adds no brackets to the heading.
    pLayout->addWidget(new QLabel(QString::fromStdU16String(param.name) +
                                      (unit.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit)),
                                  this));
    auto* pForm = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        // An absent limit leaves its field empty. 'g' with 6 significant digits turns e.g.
        // 12.3456789 into "12.3457".
        if (const std::optional<float>& limit = shown.*FIELD_LIMITS[i])
            m_fields[i].setText(QString::number(ToDisplayUnit(param, *limit, bImperial), 'g', 6));
        m_fields[i].setObjectName(QStringLiteral("limitField%1").arg(i));
        pForm->addRow(tr(FIELD_LABELS[i]), &m_fields[i]);
    }
    pLayout->addLayout(pForm);
    m_sound.setText(tr("&Sound a tone on every alarm"));
    m_sound.setObjectName(QStringLiteral("alarmSound"));
    m_speech.setText(tr("S&peak every alarm"));
    m_speech.setObjectName(QStringLiteral("alarmSpeech"));
    pLayout->addWidget(&m_sound);
    pLayout->addWidget(&m_speech);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pDefaults = pButtons->addButton(tr("Use &Defaults"), QDialogButtonBox::ResetRole);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CLimitsDlg::OnOk);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A reset-role button does not close the box by itself, so the lambda accepts. Clearing
    // m_limits first makes GetLimits report no user set.
    connect(pDefaults, &QPushButton::clicked, this, [this] {
        m_limits.reset();
        accept();
    });
    pLayout->addWidget(pButtons);
}

void CLimitsDlg::SetAlarmOutputs(bool bSound, bool bSpeech)
{
    m_sound.setChecked(bSound);
    m_speech.setChecked(bSpeech);
}

void CLimitsDlg::OnOk()
{
    ValueLimits limits;
    for (int i = 0; i < 4; ++i) {
        const QString text = m_fields[i].text().trimmed();
        if (text.isEmpty())
            continue;
        bool bOk = false;
        const double shown = text.toDouble(&bOk);
        // One bad field stops the whole OK: the dialog stays open, focus goes to that field and
        // m_limits keeps its earlier state. Infinities and NaN are refused like text that is not a
        // number.
        if (!bOk || !std::isfinite(shown)) {
            QMessageBox::warning(this, QString(), tr("Enter a number or leave the field empty."));
            m_fields[i].setFocus();
            return;
        }
        // Limits are stored in the metric unit as float, whatever the unit system shown.
        limits.*FIELD_LIMITS[i] = static_cast<float>(ToMetricUnit(m_param, shown, m_bImperial));
    }
    // With every field empty this is still a set, just one with no limits written, and is distinct
    // from the empty result of "Use Defaults".
    m_limits = limits;
    accept();
}
