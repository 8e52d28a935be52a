// The lines above a memory map's grid while it can follow the engine: the
// axis values in force ("Engine Speed 2000 RPM, Engine Load 46.1 %") and,
// while the axis parameters are not ticked in the live data list, a line
// that says so with a "Follow Engine" button that ticks them.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class CMapInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CMapInfoBar(QWidget* pParent = nullptr);

    // Empty hides the line.
    void SetStatus(const QString& strText);
    // Empty hides the line; the button shows when bCanFollow.
    void SetFollowNotice(const QString& strText, bool bCanFollow);

    QString StatusText() const;
    QString FollowNotice() const;
    QPushButton* FollowButton() const { return m_pFollow; }
    // Either line has something to say.
    bool HasText() const;

signals:
    void FollowEngineClicked();

private:
    QLabel* m_pStatus = nullptr;
    QWidget* m_pFollowLine = nullptr;
    QLabel* m_pNotice = nullptr;
    QPushButton* m_pFollow = nullptr;
};
