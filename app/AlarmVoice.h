// What an alarm sounds like, when the user has asked for it in the Limits
// dialog: a short tone shipped with the program, and the alarm's text
// spoken by the offline voice. Both are off by default and made only once
// they are switched on.
#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;
class QTextToSpeech;

class CAlarmVoice : public QObject {
    Q_OBJECT
public:
    explicit CAlarmVoice(QObject* pParent = nullptr);

    // The stored switches (group View); off when nothing is stored.
    void Restore();
    void SetSound(bool bOn);
    void SetSpeech(bool bOn);
    bool IsSoundOn() const { return m_bSound; }
    bool IsSpeechOn() const { return m_bSpeech; }

    void OnAlarmRaised(const QString& strText);

private:
    bool m_bSound = false;
    bool m_bSpeech = false;
    QSoundEffect* m_pTone = nullptr;
    QTextToSpeech* m_pSpeech = nullptr;
};
