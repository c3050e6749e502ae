// The access-method menus: the chooser of the 36 access methods, the settings menu of the
// current method (ACCESS-METHOD-MENU), the scan pattern menu and the scan pattern editor. They
// live in the toolkit because they are menus of its engine over the vocabulary's pages; what
// they change is the access methods' (access/scan.h, access/scan_pattern.h). Logic thread.
#pragma once

namespace plat {
class Bitmap;
}

namespace ui {
struct MenuTab;
}

namespace device {

// ACCESS-METHOD-MENU: the settings menu of the current access method, under the title "ACCESS
// METHOD MENU". Every change is stored at once and re-arms scanning; Cancel puts back the
// settings as they were when the menu opened, OK keeps them.
void AccessMethodMenu();
// The settings menu of the current method and its item count.
void AccessSettingsMenuSelect(const ui::MenuTab** table, int* count);
// The chooser: the group menu and its list menus; the chosen row, or -1 when cancelled.
int AccessMethodChoose();
// The description of a row ("1 Switch Auto Scan, Row/Column, Extra Hit"); "" for a row out of
// range.
void AccessMethodText(char* buffer, int size, int index);

// "Modify Scan Patterns": the home, page and default patterns, and the default everywhere.
void ScanPatternMenu();
// The pattern editor: page > 0 a page pattern, 0 the home pattern, -1 the default pattern.
void ScanPatternEdit(int page);
// The edited screen shrunk into a width x height bitmap: page > 0 that page's keys (it must be
// the current page), else the communication-mode keys, drawn off-screen on grey with the scan
// highlight hidden; the grid area (0, 139)-(800, 600) is what shrinks.
void DrawPageMiniature(int width, int height, int page, plat::Bitmap* out);

}  // namespace device
