/*
 * Shows a label, a progress bar and a Cancel button side by side while a log file is read. Start
 * resets the bar for a file, SetProgress moves it, and a click on Cancel is passed on as this
 * widget's CancelClicked.
 */
#include "views/LogLoadBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Steps of the bar: fine enough to move smoothly on a large log.
constexpr int PROGRESS_STEPS = 1000;
constexpr int BAR_WIDTH_PX = 240;

}  // namespace

CLogLoadBar::CLogLoadBar(QWidget* pParent) : QWidget(pParent)
{
    m_pLabel = new QLabel;
    m_pBar = new QProgressBar;
    // The bar counts whole steps, and SetProgress scales a 0 to 1 share into this range.
    m_pBar->setRange(0, PROGRESS_STEPS);
    m_pBar->setFixedWidth(BAR_WIDTH_PX);
    m_pCancel = new QPushButton(tr("Cancel"));
    auto* pLayout = new QHBoxLayout(this);
    // No margins, so the bar takes no more height than its widgets.
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pLabel);
    pLayout->addWidget(m_pBar);
    pLayout->addWidget(m_pCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CLogLoadBar::CancelClicked);
}

void CLogLoadBar::Start(const QString& fileName)
{
    m_pLabel->setText(tr("Reading %1...").arg(fileName));
    m_pBar->setValue(0);
    m_pCancel->setEnabled(true);
}

void CLogLoadBar::SetProgress(double share)
{
    // The cast truncates: a share of 0.4567 gives step 456 of 1000.
    m_pBar->setValue(static_cast<int>(share * PROGRESS_STEPS));
}
