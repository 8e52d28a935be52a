#include "app/Commands.h"

#include <iterator>

namespace {

// Entries can be in any order, and an empty prompt or tooltip means none. Ids not listed here,
// such as ID_PANE_CLOSE, have no record. Several entries share "&Refresh" because lookup goes by
// id, not by text.
const CommandText COMMAND_TEXTS[] = {
    {ID_LOG_NEW, "&New\tCtrl+N", "Start a new log file", "New Log"},
    {ID_LOG_RECORD, "&Record\tCtrl+R", "Start recording to log file", "Record"},
    {ID_LOG_APPEND, "&Append to Last Log", "Record into the last log file, after what it holds", ""},
    {ID_LOG_STOP, "&Stop", "Stop recording to log file", "Stop"},
    {ID_LOG_OPEN, "&Open Log...\tCtrl+O", "Open a log file in a viewer window", "Open Log"},
    {ID_APP_EXIT, "E&xit", "Quit the application", "Exit"},
    {ID_SCAN_CONNECT, "&Connect", "Connect to vehicle", "Connect"},
    {ID_SCAN_DISCONNECT, "&Disconnect", "Disconnect from vehicle", "Disconnect"},
    {ID_SCAN_SETUP, "&Setup", "", ""},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", "Toggle StatusBar"},
    {ID_VIEW_MODULE_PANE, "&Module Pane", "", ""},
    {ID_VIEW_CHART_PANE, "&Chart Pane", "Show or hide the live chart", ""},
    {ID_HELP_DEFINITIONS, "&Vehicle Definitions...", "List the vehicles and the files their definitions come from", ""},
    {ID_APP_ABOUT, "&About Vorneth...", "Display program information, version number and copyright", "About"},
    {ID_MODULE_RESET_MEMORY, "&Reset Memory", "Reset the learned memory of the ECU", ""},
    {ID_SCAN_CLEAR_ERRORS, "C&lear Trouble Codes", "Clear the trouble codes stored in the ECU", ""},
    {ID_ERRORS_REFRESH, "&Refresh", "", ""},
    {ID_ERRORS_CLEAR, "C&lear", "", ""},
    {ID_MEMMAP_REFRESH, "&Refresh", "", ""},
};

}  // namespace

const CommandText* FindCommandText(int id)
{
    // Linear scan of the table. If an id were listed twice, the first entry would win.
    for (const CommandText& c : COMMAND_TEXTS)
        if (c.id == id)
            return &c;
    return nullptr;
}
