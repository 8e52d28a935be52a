/*
 * Edits one computed channel definition and previews it live on a cut of the log. The constructor
 * copies the log's first PREVIEW_ROWS rows into m_head, builds the form, and wires the name,
 * expression and decimals to UpdatePreview. UpdatePreview rebuilds the definition through
 * Definition() and adds it to a fresh copy of that cut. It then shows either the first values or
 * the expression's error. Only UpdatePreview enables or disables the OK button, so OK follows the
 * latest text.
 */
#include "views/ComputedChannelDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "logfile/LogText.h"

namespace {

constexpr int MAX_DECIMALS = 9;
// The spin box's "auto": digits from the channels used.
constexpr int AUTO_DECIMALS = -1;

// The first rows of the log, every channel, its segments cut to them.
LogData LogHead(const LogData& log, std::size_t rows)
{
    LogData head;
    head.format = log.format;
    head.timeForm = log.timeForm;
    // A log shorter than the preview keeps all its rows: with 300 rows and PREVIEW_ROWS at 500,
    // rows becomes 300, so the iterators below stay in range.
    rows = std::min(rows, log.RowCount());
    head.times.assign(log.times.begin(), log.times.begin() + static_cast<std::ptrdiff_t>(rows));
    for (const LogChannel& channel : log.channels) {
        LogChannel cut{channel.name, channel.unit, channel.decimals, {}, channel.expression};
        cut.values.assign(channel.values.begin(), channel.values.begin() + static_cast<std::ptrdiff_t>(rows));
        head.channels.push_back(std::move(cut));
    }
    // Segments are taken in order, and the first one that starts at or past the cut ends the loop.
    // A segment that straddles the cut is shortened: firstRow 450 with rowCount 100, cut at 500
    // rows, keeps 50 rows.
    for (const LogSegment& segment : log.segments) {
        if (segment.firstRow >= rows)
            break;
        LogSegment cut = segment;
        cut.rowCount = std::min(segment.rowCount, rows - segment.firstRow);
        head.segments.push_back(std::move(cut));
    }
    return head;
}

}  // namespace

CComputedChannelDlg::CComputedChannelDlg(const LogData& log, QWidget* pParent)
    : QDialog(pParent), m_head(LogHead(log, PREVIEW_ROWS))
{
    setWindowTitle(tr("New Computed Channel"));
    m_pName = new QLineEdit;
    m_pName->setObjectName(QStringLiteral("computedName"));
    m_pUnit = new QLineEdit;
    m_pUnit->setObjectName(QStringLiteral("computedUnit"));
    m_pDecimals = new QSpinBox;
    m_pDecimals->setObjectName(QStringLiteral("computedDecimals"));
    // The minimum of the range stands for auto, and the special value text is what the box shows
    // at that minimum.
    m_pDecimals->setRange(AUTO_DECIMALS, MAX_DECIMALS);
    m_pDecimals->setSpecialValueText(tr("auto"));
    m_pDecimals->setValue(AUTO_DECIMALS);
    m_pExpression = new QLineEdit;
    m_pExpression->setObjectName(QStringLiteral("computedExpression"));
    m_pExpression->setPlaceholderText(tr("e.g. lambda(AFR) or \"Engine Speed\" / 1000"));
    m_pExpression->setMinimumWidth(420);
    m_pExpression->setToolTip(
        tr("Channels as in the log, in double quotes when the name holds blanks or brackets.\n"
           "+ - * / ^, < <= > >= == !=, && || !, if(c, a, b), abs min max sqrt log exp,\n"
           "lambda(AFR[, stoich]), afr(LAMBDA[, stoich]), prev(CH), d(CH) per second, smooth(CH, N)."));
    m_pKeep = new QCheckBox(tr("&Keep in my library for other logs"));
    m_pKeep->setObjectName(QStringLiteral("computedKeep"));
    m_pKeep->setChecked(true);
    m_pPreview = new QLabel;
    m_pPreview->setObjectName(QStringLiteral("computedPreview"));
    m_pPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pError = new QLabel;
    m_pError->setObjectName(QStringLiteral("computedError"));
    m_pError->setStyleSheet(QStringLiteral("color: #b2182b;"));
    m_pError->setWordWrap(true);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    auto* pForm = new QFormLayout;
    pForm->addRow(tr("&Name:"), m_pName);
    pForm->addRow(tr("&Unit:"), m_pUnit);
    pForm->addRow(tr("&Decimals:"), m_pDecimals);
    pForm->addRow(tr("&Expression:"), m_pExpression);
    pForm->addRow(tr("First values:"), m_pPreview);
    pForm->addRow(QString(), m_pError);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pKeep);
    pLayout->addWidget(m_pButtons);

    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* pEdit : {m_pName, m_pExpression})
        connect(pEdit, &QLineEdit::textChanged, this, &CComputedChannelDlg::UpdatePreview);
    connect(m_pDecimals, &QSpinBox::valueChanged, this, &CComputedChannelDlg::UpdatePreview);
    // Runs once here so the dialog opens with OK disabled and no error, because the expression is
    // still empty.
    UpdatePreview();
}

ComputedChannelDef CComputedChannelDlg::Definition() const
{
    ComputedChannelDef def;
    def.name = m_pName->text().trimmed().toStdString();
    def.unit = m_pUnit->text().trimmed().toStdString();
    // Auto leaves decimals unset instead of storing the minus one.
    if (m_pDecimals->value() != AUTO_DECIMALS)
        def.decimals = m_pDecimals->value();
    def.expression = m_pExpression->text().trimmed().toStdString();
    return def;
}

bool CComputedChannelDlg::KeepInLibrary() const
{
    return m_pKeep->isChecked();
}

void CComputedChannelDlg::UpdatePreview()
{
    QPushButton* pOk = m_pButtons->button(QDialogButtonBox::Ok);
    ComputedChannelDef def = Definition();
    m_pPreview->clear();
    if (def.expression.empty()) {
        m_pError->clear();
        pOk->setEnabled(false);
        return;
    }
    // The preview's channel needs a name of its own while none is typed.
    const bool bNamed = !def.name.empty();
    if (!bNamed)
        def.name = "\x01preview";
    // Each preview starts from a fresh copy of the cut, so channels added by earlier previews
    // never pile up in m_head.
    LogData head = m_head;
    // On an error the values are already cleared above, the message replaces any earlier one, and
    // OK stays off.
    if (const std::optional<ExpressionError> error = AddComputedChannel(head, def)) {
        m_pError->setText(QString::fromStdString(error->Text()));
        pOk->setEnabled(false);
        return;
    }
    // The preview reads the last channel of the copy as the one just added.
    const LogChannel& channel = head.channels.back();
    QStringList values;
    // Shows at most PREVIEW_VALUES values, fewer when the cut has fewer rows. A NaN shows as
    // "(none)", and the other values use the channel's own decimals.
    for (std::size_t i = 0; i < channel.values.size() && i < PREVIEW_VALUES; ++i)
        values << (std::isnan(channel.values[i]) ? tr("(none)")
                                                 : QString::fromStdString(FormatFixed(channel.values[i], channel.decimals)));
    m_pPreview->setText(values.join(QStringLiteral(", ")));
    // A working expression with no name still shows its values, but the error line says the name
    // is missing and OK stays off.
    m_pError->setText(bNamed ? QString() : tr("The channel needs a name."));
    pOk->setEnabled(bNamed);
}
