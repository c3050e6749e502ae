// The user area menu (USER-AREA-MENU): what acts on a whole user area.
#include <string>

#include "areas.h"
#include "dbase.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "overlay.h"
#include "page_cmds.h"
#include "platform/trace.h"
#include "sqps.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace vocab {

namespace {

void SwitchOpt(int action, int key, const ui::MenuItem* item) { SwitchUserAreaOption(action, key, item); }
void RenameOpt(int action, int key, const ui::MenuItem* item) { RenameUserAreaOption(action, key, item); }
void CopyOpt(int action, int key, const ui::MenuItem* item) { CopyUserAreaOption(action, key, item); }
void ReplaceOpt(int action, int key, const ui::MenuItem* item) { ReplaceUserAreaOption(action, key, item); }

const ui::MenuItem kUserAreaItems[] = {
    {SwitchOpt, -1, 1, ui::KeyAt(0, 0), 11, PROMPT_SWITCH_USER_AREA},
    {RenameOpt, -1, 1, ui::KeyAt(1, 0), 11, PROMPT_RENAME_USER_AREA},
    {ReplaceOpt, -1, 1, ui::KeyAt(2, 0), 11, PROMPT_REPLACE_USER_AREA},
    {CopyOpt, -1, 1, ui::KeyAt(3, 0), 11, PROMPT_COPY_USER_AREA},
    {ExpandOption, -1, 1, ui::KeyAt(4, 3), 11, PROMPT_EXPAND_AREA_OR_PAGE},
    {ui::MenuCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    {ui::MenuOk, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
};
const ui::MenuTab kUserAreaMenu = {0, kUserAreaItems};

}  // namespace

void UserAreaMenu() {
    UserAreaMenuFromKey = 1;
    const std::string message = UserAreaMenuText();
    ui::MenuRunLoop(&kUserAreaMenu, ui::MenuCount(kUserAreaItems), message.c_str(), 1, 1, 0);
    UserAreaMenuFromKey = 0;
    plat::trace("area", "menu closed, area %d", CurrentArea());
}

}  // namespace vocab
