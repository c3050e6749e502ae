// The screen audit: every static menu table of the program registers itself here with the
// routine that opens it the way the program does. The test driver's script command "audit
// menus LANGUAGE" opens each in turn on the logic thread; the menu engine's "menu draw" and
// "menu preview" trace lines then show what each item drew and where (tests/e2e/menu_audit.sh
// checks them). While the audit runs, a menu's run loop takes the presses an opener queued
// and then ends as if Cancel was pressed, instead of waiting for input.
#pragma once
#include <initializer_list>
#include <string>

#include "menu.h"

namespace ui {

// Opens the menu (and what leads to it) as the program does; it returns when the menu ended.
using MenuAuditOpener = void (*)();

// Registers an item table (the MenuTab's menu_ptr) under a name with its opener; returns
// true, for a static initialiser. A table may be registered several times (variants).
// check_reached 0: the menu runs on a copy of the table (message boxes), so the audit does
// not look for the table itself.
bool MenuAuditRegister(const char* file, const char* name, const MenuItem* items, MenuAuditOpener open,
                       int check_reached = 1);

#define TOLVERN_MENU_AUDIT_CAT2(a, b) a##b
#define TOLVERN_MENU_AUDIT_CAT(a, b) TOLVERN_MENU_AUDIT_CAT2(a, b)
// Registers a MenuTab variable with its opener: TOLVERN_MENU_AUDIT(kMyMenu, "", OpenMyMenu).
// Each use gets a name of its own (__COUNTER__), also where a unity build joins files.
// The variant names a second way of showing the same table ("tool", "page 2"), "" for none.
#define TOLVERN_MENU_AUDIT(table, variant, opener)                                                     \
    [[maybe_unused]] static const bool TOLVERN_MENU_AUDIT_CAT(tolvern_menu_audit_, __COUNTER__) =        \
        ::ui::MenuAuditRegister(__FILE__, (variant)[0] ? #table "/" variant : #table, (table).menu_ptr, opener)

// True while the audit runs.
bool MenuAuditActive();
// Queues item codes for the next input steps of the menus the opener runs (bit 7 the second
// cell of a two-cell item); once they are taken, the menu running ends.
void MenuAuditPress(std::initializer_list<int> codes);
// The audit's input step: the next queued code, or -1 when the running menu is to end.
int MenuAuditNextInput();
// Called by MenuRunLoop with the table it runs.
void MenuAuditSawTable(const MenuTab* table);
// Called by MenuRunLoop as a table starts to run: traces "menu run FILE NAME" when the table's
// items are a registered table's (NAME the registered name without its variant), so that a
// script driving the program knows which screen it is on.
void MenuAuditTraceRun(const MenuTab* table);

// Runs a request of the test driver's script on the logic thread: "audit menus N", or "audit
// open NAME": the registered table of that name opened by its opener and left running for the
// script's input (a menu that no screen of the device leads to yet can still be looked at).
void RunScriptAction(const std::string& action);

}  // namespace ui
