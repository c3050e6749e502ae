// Erase All Vocabulary and its mark on the card. The erase writes the six user areas one after
// another and then the defaults; a power loss in between would leave some areas erased, others
// not, and the device started in whichever area TL.INI named last. The mark, written before the
// first change and taken away once everything is on the card, makes the next start finish it.
#include "erase_all.h"

#include <string>

#include "apps/datalog.h"
#include "areas.h"
#include "dbase.h"
#include "device/tones.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/sequicon.h"
#include "language/wpdbase.h"
#include "page.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/wordlists.h"

namespace vocab {

namespace {

// The mark: "contacts 1" or "contacts 0", the person's answer to erasing the contacts too.
constexpr const char* kEraseMark = "\\Storage Card\\EraseAll";

// The erase itself, without questions. The mark goes only once every file is written: a card
// that refuses a file keeps it, and the next start erases again.
void EraseAllNow(bool contacts) {
    EraseAllAreas(0, contacts);
    vocabfiles::RestoreDefaultWordLists(0);
    LoadDefaultIrArea();
    LoadDefaultDictionary();
    language::LoadDefaultPredictionFiles();
    frame::GlobalSettingSet(frame::Globals.DataLogging, 0, 1);
    apps::DataLogClear(1);
    if (!SaveAllData(0, 0, 0, 0)) {
        plat::trace("vocab", "erase all: not every file was written; the mark stays");
        return;
    }
    if (!plat::delete_file(kEraseMark))
        plat::trace("vocab", "erase all: the mark cannot be deleted (%s)", plat::file_error_name(plat::file_last_error()));
    else
        plat::trace("vocab", "erase all done");
}

}  // namespace

bool EraseAllVocabulary() {
    const bool contacts = EraseContactsToo();
    if (!plat::write_file_atomic(kEraseMark, std::string(contacts ? "contacts 1\r\n" : "contacts 0\r\n"))) {
        plat::trace("vocab", "erase all refused: the mark cannot be written (%s)",
                    plat::file_error_name(plat::file_last_error()));
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOTHING_ERASED_CARD_NOT_WRITABLE);
        return false;
    }
    EraseAllNow(contacts);
    return true;
}

void FinishEraseAll() {
    if (!plat::file_exists(kEraseMark)) return;
    std::string mark;
    plat::read_file(kEraseMark, &mark);
    // A mark that cannot be read keeps the contacts: they are erased only on a clear answer.
    const bool contacts = mark.rfind("contacts 1", 0) == 0;
    plat::trace("vocab", "erase all was cut short: finishing it (contacts %d)", contacts ? 1 : 0);
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        EraseAllNow(contacts);
    }
    frame::IntSettingSet(frame::status.CrntPage, 3);
    RebuildPageNames();
    ApplyAreaSettings(0);
    ui::IconCellsClearAll();
    language::GoHome(1);
    ui::PromptBox(ui::MB_OK, ui::PROMPT_ERASE_ALL_FINISHED);
}

}  // namespace vocab
