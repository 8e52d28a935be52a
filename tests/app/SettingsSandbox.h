// Keeps a test's settings in a temporary folder, never the user's, and
// gives it a small database of its own as g_pDatabase.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include "app/Globals.h"
#include "app/LogSetupDlg.h"
#include "definitions/Definitions.h"

class SettingsSandbox {
public:
    SettingsSandbox()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        g_LogSetupDlg = CLogSetupDlg{};
    }
    ~SettingsSandbox() { g_LogSetupDlg = CLogSetupDlg{}; }

    static QSettings Store() { return QSettings(QStringLiteral("Halvernik"), QStringLiteral("Vorneth")); }

private:
    QTemporaryDir m_dir;
};

// Two SSM OBD1 vehicles of one maker and one of another protocol; the second
// pair shares a name, so the last of them must win a lookup.
inline DefinitionDatabase* MakeTestDatabase()
{
    auto* pDb = new DefinitionDatabase;
    auto add = [&](const char16_t* maker, const char16_t* name, int protocol, const char16_t* description) {
        VehicleDef& v = pDb->vehicles.emplace_back();
        v.manufacturer = maker;
        v.name = name;
        v.protocol = protocol;
        v.description = description;
        ModuleDef& ecu = v.modules.emplace_back();
        ecu.name = u"ECU";
        ecu.description = u"Engine Control Unit";
        ecu.groups.push_back({u"Engine", {}});
        ecu.groups.push_back({u"Fuel", {}});
        ecu.troubleCodes.emplace_back();
        MemoryMapDef map;
        map.name = u"Ignition";
        map.description = u"Timing advance";
        ecu.memoryMaps.push_back(map);
        ModuleDef& tcu = v.modules.emplace_back();
        tcu.name = u"TCU";
        tcu.description = u"Transmission";
        tcu.groups.push_back({u"Gears", {}});
        return &v;
    };
    add(u"Subaru", u"Legacy", PROTOCOL_SSM_OBD1, u"Legacy 2.2");
    add(u"Subaru", u"Impreza", PROTOCOL_SSM_OBD1, u"Impreza 1.8");
    add(u"Subaru", u"Impreza", PROTOCOL_SSM_OBD1, u"Impreza twin");
    add(u"Other", u"Sedan", PROTOCOL_ALDL_C3, u"Sedan");
    return pDb;
}
