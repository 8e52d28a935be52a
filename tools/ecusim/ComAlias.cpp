#include "tools/ecusim/ComAlias.h"

#include <QSettings>
#include <QString>

namespace {

// The per-user alias table of the serial layer: group "Ports", "COM<n>" = path.
const char* const SETTINGS_ORGANIZATION = "Halvernik";
const char* const SETTINGS_APPLICATION = "Vorneth";
const char* const PORTS_GROUP = "Ports";

QString AliasKey(int nPort)
{
    return QStringLiteral("%1/COM%2").arg(QLatin1String(PORTS_GROUP)).arg(nPort);
}

}  // namespace

bool CComAlias::Register(int nPort, const std::string& path)
{
    Remove();
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.setValue(AliasKey(nPort), QString::fromStdString(path));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    m_nPort = nPort;
    return true;
}

void CComAlias::Remove()
{
    if (m_nPort == 0)
        return;
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.remove(AliasKey(m_nPort));
    settings.sync();
    m_nPort = 0;
}

int CComAlias::FirstFree(int nFirst, int nLast)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    for (int n = nFirst; n <= nLast; ++n) {
        if (!settings.contains(AliasKey(n)))
            return n;
    }
    return 0;
}
