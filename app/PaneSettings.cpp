#include "app/PaneSettings.h"

#include <QSettings>

#include <algorithm>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

using namespace SettingsKeys;

namespace {

// A number of the View group; 0 when it is missing or not a number.
int ReadViewNumber(const char* name)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(VIEW_GROUP);
    return ReadStoredNumber(settings, name).value_or(0);
}

void WriteViewNumber(const char* name, int value)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(VIEW_GROUP);
    // A number, as the other stored choices are (REG_DWORD on Windows).
    settings.setValue(name, value);
}

}  // namespace

bool ReadChartPaneShown()
{
    return ReadViewNumber(CHART_PANE) != 0;
}

void WriteChartPaneShown(bool bShown)
{
    WriteViewNumber(CHART_PANE, bShown ? 1 : 0);
}

bool ReadDashboardPaneShown()
{
    return ReadViewNumber(DASHBOARD_PANE) != 0;
}

void WriteDashboardPaneShown(bool bShown)
{
    WriteViewNumber(DASHBOARD_PANE, bShown ? 1 : 0);
}

int ReadChartWindowSeconds()
{
    return std::max(0, ReadViewNumber(CHART_WINDOW));
}

void WriteChartWindowSeconds(int seconds)
{
    WriteViewNumber(CHART_WINDOW, seconds);
}
