/*
 * Builds a titled pane as a vertical layout: a title-bar widget holding the label and, if asked
 * for, a close button, with client widgets stacked under it at stretch 1. The close button only
 * emits closeRequested with the pane; closing is left to the receiver. The title label is reached
 * through its parent to measure the whole bar.
 */
#include "views/PaneContainer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Room around the title text, as much as a menu item leaves.
constexpr int TITLE_MARGIN_PX = 3;
}  // namespace

CPaneContainer::CPaneContainer(const QString& title, bool bCloseButton, QWidget* parent)
    : QWidget(parent), m_pTitle(new QLabel(title)), m_pLayout(new QVBoxLayout(this))
{
    m_pTitle->setTextFormat(Qt::PlainText);
    auto* pBar = new QWidget;
    pBar->setObjectName(QStringLiteral("paneTitleBar"));
    pBar->setAutoFillBackground(true);
    pBar->setBackgroundRole(QPalette::Button);
    auto* pBarLayout = new QHBoxLayout(pBar);
    pBarLayout->setContentsMargins(TITLE_MARGIN_PX, TITLE_MARGIN_PX, TITLE_MARGIN_PX, TITLE_MARGIN_PX);
    pBarLayout->addWidget(m_pTitle, 1);
    if (bCloseButton) {
        m_pClose = new QToolButton;
        m_pClose->setObjectName(QStringLiteral("paneCloseButton"));
        m_pClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        m_pClose->setAutoRaise(true);
        m_pClose->setToolTip(QStringLiteral("Close"));
        // The button is made square at the label's own height, so adding it does not make the bar
        // taller than the title text alone.
        const int side = m_pTitle->sizeHint().height();
        m_pClose->setFixedSize(side, side);
        pBarLayout->addWidget(m_pClose);
        connect(m_pClose, &QToolButton::clicked, this, [this] { emit closeRequested(this); });
    }
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(pBar);
}

void CPaneContainer::SetTitle(const QString& title)
{
    m_pTitle->setText(title);
}

QString CPaneContainer::GetTitle() const
{
    return m_pTitle->text();
}

int CPaneContainer::TitleBarHeight() const
{
    // Adding the label to the bar's layout made the bar its parent, so this is the bar's height;
    // the spacing is zero as set in the constructor.
    return m_pTitle->parentWidget()->sizeHint().height() + m_pLayout->spacing();
}

bool CPaneContainer::HasCloseButton() const
{
    return m_pClose != nullptr;
}

void CPaneContainer::SetClient(QWidget* pClient)
{
    // The indexOf check keeps a second call with the same widget from adding it twice. A null
    // client only clears m_pClient and leaves any earlier client in the layout.
    if (pClient && m_pLayout->indexOf(pClient) < 0)
        m_pLayout->addWidget(pClient, 1);
    m_pClient = pClient;
}
