// The screen audit's registry of menu tables and its run (see menu_audit.h).
#include "menu_audit.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display.h"
#include "frame/globals.h"
#include "platform/script_action.h"
#include "platform/trace.h"
#include "texts.h"

namespace ui {

namespace {

// One registration. The strings are copies, but items stays a bare pointer that is later compared
// by address, so the table must live as long as the registry.
struct Entry {
    std::string file, name;
    const MenuItem* items;
    MenuAuditOpener open;
    bool check_reached;
};

// The vector is a function-local static because registrations run from static initialisers of
// other source files, whose order is not fixed; the first call constructs it.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}

std::atomic<bool> g_active{false};
std::deque<int> g_presses;
const MenuItem* g_target = nullptr;
bool g_reached = false;

const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void RunAudit(int language) {
    const int saved_language = ScreenLanguage.column;
    if (language != saved_language) SetScreenLanguage(ScreenLanguage, language);
    plat::trace("menu", "audit start language %d tables %d", language, static_cast<int>(Registry().size()));
    g_active = true;
    // The loop holds a reference into the vector, so an opener must not register tables: growth
    // could move the entries.
    for (const Entry& e : Registry()) {
        plat::trace("menu", "audit table %s %s", e.file.c_str(), e.name.c_str());
        g_presses.clear();
        g_target = e.items;
        g_reached = false;
        // Each opener starts with no menu running and no result left by the table before it.
        MenuEnd();
        menuState.menu_result = 0;
        if (e.open) e.open();
        // Presses this opener queued but no menu took must not reach the next table's menus.
        g_presses.clear();
        // Traces 1 or 0 for whether the table ran, or -1 where the entry asks for no such check.
        plat::trace("menu", "audit done %s reached %d", e.name.c_str(), e.check_reached ? (g_reached ? 1 : 0) : -1);
    }
    g_active = false;
    g_target = nullptr;
    plat::trace("menu", "audit end");
    if (language != saved_language && saved_language >= 0) SetScreenLanguage(ScreenLanguage, saved_language);
}

}  // namespace

bool MenuAuditRegister(const char* file, const char* name, const MenuItem* items, MenuAuditOpener open,
                       int check_reached) {
    Registry().push_back(Entry{BaseName(file), name, items, open, check_reached != 0});
    return true;
}

bool MenuAuditActive() { return g_active.load(); }

void MenuAuditPress(std::initializer_list<int> codes) {
    for (int c : codes) g_presses.push_back(c);
}

int MenuAuditNextInput() {
    if (g_presses.empty()) return -1;
    const int code = g_presses.front();
    g_presses.pop_front();
    return code;
}

void MenuAuditSawTable(const MenuTab* table) {
    // Matches the item array, not the MenuTab, so another MenuTab over the same items also counts.
    if (g_active && table && g_target && table->menu_ptr == g_target) g_reached = true;
}

void MenuAuditTraceRun(const MenuTab* table) {
    if (!table || !table->menu_ptr) return;
    for (const Entry& e : Registry()) {
        if (e.items != table->menu_ptr) continue;
        // A table registered under several variants is named by its base name.
        const size_t slash = e.name.find('/');
        // Without a slash, find gives npos and substr keeps the whole name; "kMyMenu/tool" becomes
        // "kMyMenu".
        plat::trace("menu", "run %s %s", e.file.c_str(), e.name.substr(0, slash).c_str());
        return;
    }
}

void RunScriptAction(const std::string& action) {
    int language = 0;
    // A language out of range fails here and ends in the refused trace below.
    if (sscanf(action.c_str(), "audit menus %d", &language) == 1 && language >= LA_ENGLISH && language < LA_MAXIMUM) {
        RunAudit(language);
        return;
    }
    constexpr const char* kOpen = "audit open ";
    if (action.compare(0, strlen(kOpen), kOpen) == 0) {
        const std::string name = action.substr(strlen(kOpen));
        for (const Entry& e : Registry()) {
            // The name must match in full, variant included; entries without an opener are passed
            // over.
            if (e.name != name || !e.open) continue;
            // The driver goes on once the menu waits for input; the menu runs as the program
            // runs it, until a press ends it.
            plat::trace("menu", "audit open %s", name.c_str());
            // Must come before the opener, which returns only when the menu has ended.
            plat::script_action_done();
            e.open();
            plat::trace("menu", "audit open %s ended", name.c_str());
            return;
        }
    }
    plat::trace("menu", "audit refused \"%s\"", plat::trace_quoted(action, {.latin1 = true}).c_str());
}

}  // namespace ui
