#include "app/PaneSettings.h"

#include <QSettings>

#include "app/SettingsKeys.h"
#include "platform/SettingsStore.h"

using namespace SettingsKeys;

bool ReadChartPaneShown()
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(VIEW_GROUP);
    bool bOk = false;
    const int value = settings.value(CHART_PANE).toInt(&bOk);
    return bOk && value != 0;
}

void WriteChartPaneShown(bool bShown)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(VIEW_GROUP);
    // A number, as the other stored choices are (REG_DWORD on Windows).
    settings.setValue(CHART_PANE, bShown ? 1 : 0);
}
