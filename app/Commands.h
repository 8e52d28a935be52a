// Command numbers of the menus, toolbar, accelerators and context menus, and
// the texts that go with each command. The views handle the context menu
// commands by these same numbers.
#pragma once

#include <QString>

enum : int {
    ID_VIEW_MODULE_PANE = 32774,
    ID_LOG_NEW = 32775,
    ID_LOG_RECORD = 32776,
    ID_LOG_STOP = 32777,
    ID_ERRORS_REFRESH = 32789,
    ID_ERRORS_CLEAR = 32790,
    ID_MODULE_RESET_MEMORY = 32793,
    ID_SCAN_CONNECT = 32794,
    ID_SCAN_DISCONNECT = 32795,
    ID_SCAN_SETUP = 32796,
    ID_MEMMAP_REFRESH = 32801,
    ID_LOG_OPEN = 32802,  // opens a log viewer window
    ID_VIEW_CHART_PANE = 32803,  // shows or hides the live chart
    ID_HELP_DEFINITIONS = 32804,  // lists the vehicles and where their definitions come from
    ID_LOG_APPEND = 32805,  // records into the last log file without asking
    ID_SCAN_CLEAR_ERRORS = 32810,  // clears the ECU's trouble codes from the Scan menu
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_PANE_CLOSE = 57682,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// One command as the menus and the toolbar show it.
struct CommandText {
    int id;
    const char* menuText;  // with '&' mnemonic and "\t" shortcut label
    const char* prompt;    // status bar pane 0 while highlighted; may be empty
    const char* tooltip;   // toolbar button tooltip; may be empty
};

// The text record of a command id; nullptr for an unknown id.
const CommandText* FindCommandText(int id);
