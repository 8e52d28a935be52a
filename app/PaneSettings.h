// Which optional panes of the main window were shown, and what the chart
// showed, kept in the per-user settings store between runs.
#pragma once

// False when nothing valid is stored: the chart pane starts hidden.
bool ReadChartPaneShown();
void WriteChartPaneShown(bool bShown);
// The dashboard pane: 1 shown, 0 hidden.
bool ReadDashboardPaneShown();
void WriteDashboardPaneShown(bool bShown);
// The chart's time window in seconds; 0 when nothing valid is stored (the
// chart then keeps its default).
int ReadChartWindowSeconds();
void WriteChartWindowSeconds(int seconds);
