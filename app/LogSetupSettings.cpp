// Loading and saving the selection in the per-user settings store.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <limits>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "platform/SettingsKeys.h"
#include "definitions/Definitions.h"

namespace {

// A number counts as read only when the stored value converts to a 32-bit
// integer; the member takes 0 otherwise.
bool ReadNumber(const QSettings& settings, const char* name, std::int32_t& value)
{
    bool ok = false;
    const QVariant stored = settings.value(name);
    // Wide first: a text conversion straight to int does not check the range.
    const qlonglong number = stored.isValid() ? stored.toLongLong(&ok) : 0;
    ok = ok && number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
    value = ok ? std::int32_t(number) : 0;
    return ok;
}

// A text longer than its buffer, or a value that is not text, reads as empty.
QString ReadText(const QSettings& settings, const char* name, int maxChars)
{
    const QVariant stored = settings.value(name);
    if (stored.typeId() != QMetaType::QString)
        return {};
    QString text = stored.toString();
    return text.size() > maxChars ? QString() : text;
}

}  // namespace

bool CLogSetupDlg::LoadSettings()
{
    using namespace SettingsKeys;
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    if (!settings.childGroups().contains(GROUP) || !settings.isWritable())
        return false;
    settings.beginGroup(GROUP);

    bool bSuccess = true;
    std::int32_t nImperial = 0;
    bSuccess &= ReadNumber(settings, COM_PORT, m_nComPort);
    bSuccess &= ReadNumber(settings, PROTOCOL, m_nProtocol);
    bSuccess &= ReadNumber(settings, IMPERIAL_UNITS, nImperial);
    m_bImperialUnits = nImperial != 0;

    if (g_pDatabase) {
        const DefString manufacturer = ReadText(settings, MANUFACTURER, MANUFACTURER_MAX_CHARS).toStdU16String();
        const DefString vehicle = ReadText(settings, VEHICLE, VEHICLE_MAX_CHARS).toStdU16String();
        // Every match is taken, so the last one in database order wins.
        for (const VehicleDef& v : g_pDatabase->vehicles)
            if (v.protocol == m_nProtocol && v.manufacturer == manufacturer && v.name == vehicle)
                m_pVehicle = &v;
        if (!m_pVehicle)
            bSuccess = false;
        // The stored choice was made from one definition of the vehicle; when
        // another serves that name now (a definitions file came or went),
        // the dialog shows the user which one is in use.
        else if (settings.value(SettingsKeys::VEHICLE_SOURCE).toString() !=
                 QString::fromStdString(m_pVehicle->source))
            bSuccess = false;
    }

    bSuccess &= ReadNumber(settings, AUX_PROTOCOL, m_nAuxProtocol);
    bSuccess &= ReadNumber(settings, AUX_PORT, m_nAuxPort);
    return bSuccess;
}

void CLogSetupDlg::SaveSettings() const
{
    using namespace SettingsKeys;
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(GROUP);
    settings.setValue(COM_PORT, m_nComPort);
    settings.setValue(PROTOCOL, m_nProtocol);
    settings.setValue(IMPERIAL_UNITS, m_bImperialUnits ? 1 : 0);
    settings.setValue(MANUFACTURER, m_pVehicle ? QString::fromStdU16String(m_pVehicle->manufacturer) : QString());
    settings.setValue(VEHICLE, m_pVehicle ? QString::fromStdU16String(m_pVehicle->name) : QString());
    settings.setValue(SettingsKeys::VEHICLE_SOURCE,
                      m_pVehicle ? QString::fromStdString(m_pVehicle->source) : QString());
    settings.setValue(AUX_PROTOCOL, m_nAuxProtocol);
    settings.setValue(AUX_PORT, m_nAuxPort);
    settings.endGroup();
    settings.sync();
}
