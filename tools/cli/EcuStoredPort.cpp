#include "tools/cli/EcuStoredPort.h"

#include <QSettings>
#include <QVariant>

#include "app/SettingsKeys.h"

namespace {

// COM numbers that name a port at all; the rest is a damaged setting.
constexpr qlonglong FIRST_COM_PORT = 1;
constexpr qlonglong LAST_COM_PORT = 255;

}  // namespace

StoredComPort ReadStoredComPort()
{
    using namespace SettingsKeys;
    QSettings settings(ORGANIZATION, APPLICATION);
    settings.beginGroup(GROUP);
    const QVariant stored = settings.value(COM_PORT);
    StoredComPort result;
    if (!stored.isValid())
        return result;
    result.bFound = true;
    result.text = stored.toString().toStdString();
    bool ok = false;
    const qlonglong number = stored.toLongLong(&ok);
    if (ok && number >= FIRST_COM_PORT && number <= LAST_COM_PORT)
        result.nPort = static_cast<int>(number);
    return result;
}
