// A tooltip-style balloon with an icon, a bold title and a text, shown just
// below a widget (an edit field) to explain why a key was refused or what to
// type. It closes on the next key press in the widget, a click, or after a
// few seconds.
#pragma once

#include <QPainterPath>
#include <QString>
#include <QWidget>

class QLabel;

class CBalloonTip : public QWidget {
    Q_OBJECT
public:
    enum Icon { IconNone, IconInformation, IconWarning, IconError };

    // Shows the balloon of anchor (one per anchor, reused) with these contents.
    static CBalloonTip* Show(QWidget* pAnchor, const QString& strTitle, const QString& strText,
                             Icon icon);
    // The balloon that belongs to anchor, or none when it never showed one.
    static CBalloonTip* Find(const QWidget* pAnchor);
    // Hides the anchor's balloon, if it has one.
    static void Hide(const QWidget* pAnchor);

    QString Title() const;
    QString Text() const;
    Icon GetIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CBalloonTip(QWidget* pAnchor);
    void SetContents(const QString& strTitle, const QString& strText, Icon icon);
    void PlaceBelowAnchor();
    QPainterPath Outline() const;

    QWidget* m_pAnchor;
    QLabel* m_pIcon;
    QLabel* m_pTitle;
    QLabel* m_pText;
    Icon m_icon = IconNone;
    int m_nTimer = 0;
};
