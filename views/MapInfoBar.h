// The line above a memory map's grid while it can follow the engine: a
// "Follow Engine" toggle and one line of text. The line tells why the
// engine's cell cannot show ("Engine Speed and Engine Load are not ticked in
// the live data list.") while there is such a reason, and otherwise the axis
// values in force ("Engine Speed 2000 RPM, Engine Load 46.1 %"): the reason
// once, never beside its own echo. A long line is elided, whole in its tip.
#pragma once

#include <QWidget>

class CElidedLabel;
class QPushButton;

class CMapInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CMapInfoBar(QWidget* pParent = nullptr);

    // The axis values in force; shown while there is no notice.
    void SetStatus(const QString& strText);
    // Why the engine's cell cannot show; empty when it can.
    void SetFollowNotice(const QString& strText);
    // How far a read of the map is ("Reading 48 of 176 cells..."), shown
    // before the rest of the line; empty when none is under way.
    void SetProgress(const QString& strText);
    QString ProgressText() const { return m_strProgress; }
    // The toggle is offered while the map can place the engine.
    void SetFollowOffered(bool bOffered);
    void SetFollowing(bool bFollowing);

    QString StatusText() const { return m_strStatus; }
    QString FollowNotice() const { return m_strNotice; }
    // The one line as it reads.
    QString LineText() const;
    QPushButton* FollowButton() const { return m_pFollow; }
    // There is a line to show or a toggle to offer.
    bool HasText() const;

signals:
    // The user turned "Follow Engine" on or off.
    void FollowEngineToggled(bool bOn);

private:
    void UpdateLine();

    QString m_strStatus;
    QString m_strNotice;
    QString m_strProgress;
    bool m_bOffered = false;
    CElidedLabel* m_pLine = nullptr;
    QPushButton* m_pFollow = nullptr;
};
