/*
 * Reads and writes the main window's geometry, its maximized flag and three splitter percentages
 * in one settings group, and each vehicle's list of ticked row names in another. Stored geometry
 * counts only when all four numbers are present and both sides reach 100 pixels. A percentage
 * counts only when it lies strictly between 0 and 100.
 */
#include "app/WindowSettings.h"

#include <QSettings>

#include "definitions/Definitions.h"
#include "live/VehicleSettingsKey.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

using namespace SettingsKeys;

namespace {

// A window smaller than this was stored by mistake, or not by us.
constexpr int MIN_STORED_SIDE_PX = 100;

int ReadPercent(const QSettings& settings, const char* name)
{
    const std::optional<std::int32_t> value = ReadStoredNumber(settings, name);
    // -1 stands for no usable share: a missing value gives -1, as do 0, 100 or anything beyond
    // them, while 37 gives 37.
    return value && *value > 0 && *value < 100 ? *value : -1;
}

}  // namespace

std::optional<WindowState> ReadWindowState()
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(WINDOW_GROUP));
    const auto left = ReadStoredNumber(settings, WINDOW_LEFT);
    const auto top = ReadStoredNumber(settings, WINDOW_TOP);
    const auto width = ReadStoredNumber(settings, WINDOW_WIDTH);
    const auto height = ReadStoredNumber(settings, WINDOW_HEIGHT);
    // Example: a stored width of 80 drops the whole state, not just the width, so the caller gets
    // no state at all.
    if (!left || !top || !width || !height || *width < MIN_STORED_SIDE_PX || *height < MIN_STORED_SIDE_PX)
        return std::nullopt;
    WindowState state;
    state.rcNormal = QRect(*left, *top, *width, *height);
    // An absent flag reads as 0, meaning not maximized.
    state.bMaximized = ReadStoredNumber(settings, WINDOW_MAXIMIZED).value_or(0) != 0;
    state.nModulesPct = ReadPercent(settings, SPLIT_MODULES);
    state.nLoggingPct = ReadPercent(settings, SPLIT_LOGGING);
    state.nChartPct = ReadPercent(settings, SPLIT_CHART);
    return state;
}

void WriteWindowState(const WindowState& state)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(WINDOW_GROUP));
    // Numbers, as the other stored choices are (REG_DWORD on Windows).
    settings.setValue(QString::fromLatin1(WINDOW_LEFT), state.rcNormal.x());
    settings.setValue(QString::fromLatin1(WINDOW_TOP), state.rcNormal.y());
    settings.setValue(QString::fromLatin1(WINDOW_WIDTH), state.rcNormal.width());
    settings.setValue(QString::fromLatin1(WINDOW_HEIGHT), state.rcNormal.height());
    settings.setValue(QString::fromLatin1(WINDOW_MAXIMIZED), state.bMaximized ? 1 : 0);
    // Percentages are written as given; a -1 stored here reads back as -1 through ReadPercent.
    settings.setValue(QString::fromLatin1(SPLIT_MODULES), state.nModulesPct);
    settings.setValue(QString::fromLatin1(SPLIT_LOGGING), state.nLoggingPct);
    settings.setValue(QString::fromLatin1(SPLIT_CHART), state.nChartPct);
}

std::optional<QStringList> ReadTickedNames(const VehicleDef& vehicle)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(TICKED_GROUP));
    const QString key = VehicleSettingsKey(vehicle);
    // A missing key gives no list at all, which differs from a vehicle stored with nothing ticked,
    // which gives an empty list.
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toStringList();
}

void WriteTickedNames(const VehicleDef& vehicle, const QStringList& names)
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    settings.beginGroup(QString::fromLatin1(TICKED_GROUP));
    settings.setValue(VehicleSettingsKey(vehicle), names);
}
