// How the user left the main window and the live data list, kept in the
// per-user settings store between runs: the window's place and size, the
// splitter positions, and the ticked rows of each vehicle.
#pragma once

#include <QRect>
#include <QStringList>

#include <optional>

struct VehicleDef;

struct WindowState {
    QRect rcNormal;           // the frame's place and size when not maximized
    bool bMaximized = false;
    // Each splitter's first pane in percent; -1 when none is stored.
    int nModulesPct = -1;
    int nLoggingPct = -1;
    int nChartPct = -1;
};

// None when no valid place and size is stored; the window then keeps its
// default. A stored splitter position outside 1..99 reads as none.
std::optional<WindowState> ReadWindowState();
void WriteWindowState(const WindowState& state);

// The names of the rows ticked for the vehicle; none when nothing is stored
// for it (the marks then stay as they are).
std::optional<QStringList> ReadTickedNames(const VehicleDef& vehicle);
void WriteTickedNames(const VehicleDef& vehicle, const QStringList& names);
