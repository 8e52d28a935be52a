// Which optional panes of the main window were shown, kept in the per-user
// settings store between runs.
#pragma once

// False when nothing valid is stored: the chart pane starts hidden.
bool ReadChartPaneShown();
void WriteChartPaneShown(bool bShown);
