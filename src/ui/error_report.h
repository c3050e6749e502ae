// The error report the user sees: the red panel in the small bitmap font, answered with the
// device's buttons while the logic loop runs, and the "Error Report" message box before the
// loop runs and during shutdown. Installed at start-up as the report handler of the runtime
// helpers (frame/crt.h), which write the trace line of every report themselves.
#pragma once

namespace ui {

// Makes the panel and the message box the report handler (frame::SetReportHandler).
void InstallErrorReport();
// The handler: asks the user about one report and returns the answer (see frame::ErrorReport).
// Reports raised where the panel cannot wait for its answer (another thread, or the logic
// thread holding ProgramLock or the screen lock) wait for ShowPendingReports.
// A report the panel showed and the person continued from is not shown again until an input
// was taken (ui::InputsTaken): the same check failing again at once only writes the trace
// line "report again FILE LINE EXPR: not shown". The power key (209) restarts the device.
int AskAboutReport(const char* expression, const char* file, const char* line_text);
// Switches the reports off (the marker file on the card exists) or on again.
void SetReportingOff(bool off);
// Shows the reports that waited for the logic thread (its idle work calls this).
void ShowPendingReports();

}  // namespace ui
