/*
 * Reads the vehicle port from the program's settings group and keeps the stored text for messages,
 * plus a COM number only when the value is an integer inside the port range.
 */
#include "tools/cli/EcuStoredPort.h"

#include <QSettings>
#include <QVariant>

#include "platform/SettingsKeys.h"
#include "serial/PortAliases.h"

StoredComPort ReadStoredComPort()
{
    using namespace SettingsKeys;
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(GROUP);
    const QVariant stored = settings.value(COM_PORT);
    StoredComPort result;
    // With no stored value, bFound stays false and nPort stays 0.
    if (!stored.isValid())
        return result;
    result.bFound = true;
    result.text = stored.toString().toStdString();
    bool ok = false;
    // Text that is not a number fails the conversion, so nPort stays 0 while text still holds it.
    const qlonglong number = stored.toLongLong(&ok);
    // Numbers outside the port names are a damaged setting.
    if (ok && number >= FIRST_COM_PORT && number <= LAST_COM_PORT)
        result.nPort = static_cast<int>(number);
    return result;
}
