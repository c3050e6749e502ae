// The menus and screens opened by key functions that are not built yet: placeholders that leave
// a "stub" line in the trace.
#include "menu_screens.h"

#include "platform/trace.h"

namespace ui {

void FeedbackMenu() { plat::trace_stub("FeedbackMenu"); }

void OutputMenu() { plat::trace_stub("OutputMenu"); }

void MaintenanceMenu() { plat::trace_stub("MaintenanceMenu"); }

void SqpsMenu() { plat::trace_stub("SqpsMenu"); }

void DebuggingMenu() { plat::trace_stub("DebuggingMenu"); }

}  // namespace ui
