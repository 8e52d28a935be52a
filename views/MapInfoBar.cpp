#include "views/MapInfoBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMapInfoBar::CMapInfoBar(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("mapInfoBar"));
    m_pStatus = new QLabel;
    m_pStatus->setObjectName(QStringLiteral("engineStatus"));
    m_pNotice = new QLabel;
    m_pNotice->setObjectName(QStringLiteral("followNotice"));
    m_pFollow = new QPushButton(tr("Follow Engine"));
    m_pFollow->setObjectName(QStringLiteral("followEngine"));
    m_pFollow->setToolTip(tr("Tick the map's axis parameters in the live data list"));
    connect(m_pFollow, &QPushButton::clicked, this, &CMapInfoBar::FollowEngineClicked);

    m_pFollowLine = new QWidget;
    auto* pFollow = new QHBoxLayout(m_pFollowLine);
    pFollow->setContentsMargins(0, 0, 0, 0);
    pFollow->addWidget(m_pNotice);
    pFollow->addWidget(m_pFollow);
    pFollow->addStretch(1);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(4, 2, 4, 2);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pFollowLine);
    pLayout->addWidget(m_pStatus);
    m_pStatus->hide();
    m_pFollowLine->hide();
    hide();
}

void CMapInfoBar::SetStatus(const QString& strText)
{
    if (m_pStatus->text() != strText)
        m_pStatus->setText(strText);
    m_pStatus->setVisible(!strText.isEmpty());
    setVisible(HasText());
}

void CMapInfoBar::SetFollowNotice(const QString& strText, bool bCanFollow)
{
    if (m_pNotice->text() != strText)
        m_pNotice->setText(strText);
    m_pFollow->setVisible(bCanFollow);
    m_pFollowLine->setVisible(!strText.isEmpty());
    setVisible(HasText());
}

QString CMapInfoBar::StatusText() const
{
    return m_pStatus->text();
}

QString CMapInfoBar::FollowNotice() const
{
    return m_pNotice->text();
}

bool CMapInfoBar::HasText() const
{
    return !m_pStatus->text().isEmpty() || !m_pNotice->text().isEmpty();
}
