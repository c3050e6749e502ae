// The menus and screens opened by key functions that are not built yet: placeholders that leave
// a "stub" line in the trace.
#include "menu_screens.h"

#include "platform/trace.h"

namespace ui {

void DictionaryMenu() { plat::trace_stub("DictionaryMenu"); }

void ReviewVocabularyMenu() { plat::trace_stub("ReviewVocabularyMenu"); }

void AuditoryPromptsMenu() { plat::trace_stub("AuditoryPromptsMenu"); }

void DynamicActivityMenu() { plat::trace_stub("DynamicActivityMenu"); }

void ClockMenu() { plat::trace_stub("ClockMenu"); }

void VocabSearchMenu(const char*) { plat::trace_stub("VocabSearchMenu"); }

}  // namespace ui
