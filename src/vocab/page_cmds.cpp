#include "page_cmds.h"

#include "platform/trace.h"

namespace vocab {

void GoToChosenPage() { plat::trace_stub("GoToChosenPage"); }

void UserAreaMenu() { plat::trace_stub("UserAreaMenu"); }

void SwapPageKeysCmd() { plat::trace_stub("SwapPageKeysCmd"); }

void NewPageCmd() { plat::trace_stub("NewPageCmd"); }

void EditPageCmd() { plat::trace_stub("EditPageCmd"); }

void DeletePageCmd() { plat::trace_stub("DeletePageCmd"); }

void GoToUserArea(int area) { plat::trace_stub("GoToUserArea", "%d", area); }

void GoToUserAreaByName(const char* name) { plat::trace_stub("GoToUserAreaByName", "\"%s\"", name ? name : ""); }

void LoadSqpByName(const char* name, int with_ctrl) {
    plat::trace_stub("LoadSqpByName", "\"%s\" %d", name ? name : "", with_ctrl);
}

}  // namespace vocab
