/*
 * Shows one line of a map's engine state beside a checkable Follow Engine button, whose clicks are
 * passed on as FollowEngineToggled. Each setter stores its text or flag and calls UpdateLine,
 * which rebuilds the line and hides the whole bar while it has nothing to show.
 */
#include "views/MapInfoBar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "views/ElidedLabel.h"

CMapInfoBar::CMapInfoBar(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("mapInfoBar"));
    m_pLine = new CElidedLabel(Qt::ElideRight);
    m_pLine->setObjectName(QStringLiteral("engineLine"));
    m_pFollow = new QPushButton(tr("Follow Engine"));
    m_pFollow->setObjectName(QStringLiteral("followEngine"));
    m_pFollow->setCheckable(true);
    m_pFollow->setToolTip(
        tr("Tick the map's axis parameters in the live data list and keep the engine's cell in view"));
    connect(m_pFollow, &QPushButton::clicked, this, &CMapInfoBar::FollowEngineToggled);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(4, 1, 4, 1);
    pLayout->addWidget(m_pFollow);
    pLayout->addWidget(m_pLine, 1);
    // The bar starts hidden; a setter shows it once there is text or the button is offered.
    m_pFollow->hide();
    hide();
}

void CMapInfoBar::SetStatus(const QString& strText)
{
    m_strStatus = strText;
    UpdateLine();
}

void CMapInfoBar::SetFollowNotice(const QString& strText)
{
    m_strNotice = strText;
    UpdateLine();
}

void CMapInfoBar::SetProgress(const QString& strText)
{
    m_strProgress = strText;
    UpdateLine();
}

void CMapInfoBar::SetFollowOffered(bool bOffered)
{
    m_bOffered = bOffered;
    m_pFollow->setVisible(bOffered);
    UpdateLine();
}

void CMapInfoBar::SetFollowing(bool bFollowing)
{
    // setChecked does not emit clicked, so setting the state from code does not send
    // FollowEngineToggled back.
    m_pFollow->setChecked(bFollowing);
}

QString CMapInfoBar::LineText() const
{
    // A notice replaces the status while set; progress comes first, two spaces before the engine
    // text.
    const QString strEngine = m_strNotice.isEmpty() ? m_strStatus : m_strNotice;
    if (m_strProgress.isEmpty())
        return strEngine;
    return strEngine.isEmpty() ? m_strProgress : m_strProgress + QStringLiteral("  ") + strEngine;
}

bool CMapInfoBar::HasText() const
{
    // An offered button keeps the bar visible even when the line is empty.
    return m_bOffered || !LineText().isEmpty();
}

void CMapInfoBar::UpdateLine()
{
    m_pLine->setText(LineText());
    setVisible(HasText());
}
