/*
 * Holds two persisted on/off switches and acts on alarms with them. Restore() loads both switches
 * from the View settings group. SetSound() and SetSpeech() change a switch and write it to
 * settings at once. OnAlarmRaised() plays the tone and/or speaks the text for each switch that is
 * on. It creates the sound effect and the speech engine on first use, as children of this object,
 * and keeps them afterwards.
 */
#include "app/AlarmVoice.h"

#include <QSettings>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QUrl>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace {

const char* const TONE_URL = "qrc:/sounds/alarm-tone.wav";

bool ReadSwitch(const char* name)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::VIEW_GROUP));
    // A missing value reads as 0 (off). Any non-zero stored number counts as on.
    return ReadStoredNumber(settings, name).value_or(0) != 0;
}

void WriteSwitch(const char* name, bool bOn)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(SettingsKeys::VIEW_GROUP));
    // Stored as the numbers 1 and 0, which ReadSwitch reads back.
    settings.setValue(QString::fromLatin1(name), bOn ? 1 : 0);
}

}  // namespace

CAlarmVoice::CAlarmVoice(QObject* pParent) : QObject(pParent) {}

void CAlarmVoice::Restore()
{
    m_bSound = ReadSwitch(SettingsKeys::ALARM_SOUND);
    m_bSpeech = ReadSwitch(SettingsKeys::ALARM_SPEECH);
}

void CAlarmVoice::SetSound(bool bOn)
{
    m_bSound = bOn;
    WriteSwitch(SettingsKeys::ALARM_SOUND, bOn);
}

void CAlarmVoice::SetSpeech(bool bOn)
{
    m_bSpeech = bOn;
    WriteSwitch(SettingsKeys::ALARM_SPEECH, bOn);
}

void CAlarmVoice::OnAlarmRaised(const QString& strText)
{
    if (m_bSound) {
        // Made on the first alarm with sound on. It stays alive even if sound is later switched
        // off.
        if (!m_pTone) {
            m_pTone = new QSoundEffect(this);
            m_pTone->setSource(QUrl(QString::fromLatin1(TONE_URL)));
        }
        m_pTone->play();
    }
    if (m_bSpeech) {
        // The offline flite voice where it is installed; any engine Qt finds otherwise.
        if (!m_pSpeech) {
            const QStringList engines = QTextToSpeech::availableEngines();
            m_pSpeech = engines.contains(QStringLiteral("flite")) ? new QTextToSpeech(QStringLiteral("flite"), this)
                                                                   : new QTextToSpeech(this);
        }
        m_pSpeech->say(strText);
    }
}
