// A one-line label that never asks for more width than it is given: a text
// longer than the room is shown elided (in the middle or at the end) and
// whole in its tooltip. Lines of status text use it, so that a long text
// neither widens the pane nor wraps onto a second line.
#pragma once

#include <QFrame>
#include <QString>

class CElidedLabel : public QFrame {
public:
    explicit CElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* pParent = nullptr);

    void setText(const QString& strText);
    QString text() const { return m_strText; }
    // What is drawn at the present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateTip();

    QString m_strText;
    Qt::TextElideMode m_mode;
};
