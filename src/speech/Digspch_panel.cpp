// Recorded speech: the recording panel ("Record Message", "Microphone Volume", "Cancel") and the
// import of a WAV file from removable storage into a slot.
#include <cstdio>
#include <string>

#include "Digspch.h"
#include "mp3player.h"

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "vocab/free_space.h"
#include "ui/texts.h"

namespace speech {

namespace {

int g_panel_result = 0;

// "Record Message": records slot 0 while the key is held and closes the panel; a failed
// recording counts as cancelled.
void RecordOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_panel_result = RspRecord(0, 0);
    ui::MenuEnd();
}

// "Microphone Volume": the arrows change the device-wide MicGain within its bounds and save it.
void MicVolumeOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DECREASE || action == ui::MENU_INCREASE) {
        const int gain = frame::Globals.MicGain;
        frame::GlobalSettingSet(frame::Globals.MicGain, gain + (action == ui::MENU_INCREASE ? 1 : -1), 1);
        frame::SaveGlobals(frame::Globals, 0);
    }
    char text[16];
    snprintf(text, sizeof text, "%d", static_cast<int>(frame::Globals.MicGain));
    ui::MenuShowValue(key, text);
}

void CancelOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_panel_result = 0;
    ui::MenuEnd();
}

const ui::MenuItem kPanelItems[] = {
    {RecordOption, -1, 1, ui::KeyAt(2, 1), 9, ui::PROMPT_RECORD_MESSAGE},
    {MicVolumeOption, ui::PROMPT_RSP_MIC_VOLUME, 2, ui::KeyAt(2, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    // (4, 10) would lie off the right edge (x 885): Cancel stands at (4, 8), the right end.
    {CancelOption, -1, 1, ui::KeyAt(4, 8), 9, ui::PROMPT_CANCEL},
};
const ui::MenuTab kPanel = {0, kPanelItems};

}  // namespace

int RspRecordPrompt() {
    if (ui::TestModeOn() || !vocab::CheckVocSpace()) return 0;
    g_panel_result = 0;
    ui::MenuRun(&kPanel, ui::MenuCount(kPanelItems), ui::PROMPT_RSP_HOLD_DOWN, 1, 1, 0);
    return g_panel_result;
}

int RspImportWav(int, int slot) {
    if (ui::TestModeOn() || !vocab::CheckVocSpace()) return 0;
    int ok = 0;
    device::StorageUseBegin();
    if (device::ChooseTransferStorage(0, 0)) {
        const char* storage = device::storageState.StorageChoice == 2 ? "\\SD Card\\" : "\\USB Storage\\";
        static const char kFilter[] = "*.wav\0";
        char folder[260];
        char name[260];
        if (ui::BrowseFiles(storage, kFilter, nullptr, 0, 0, 1) && ui::BrowserGetPath(folder, sizeof folder) &&
            ui::BrowserNextFile(name, sizeof name)) {
            char rest[260];
            while (ui::BrowserNextFile(rest, sizeof rest)) {   // one file is taken; the list is freed
            }
            std::string from = folder;
            if (!from.empty() && from.back() != '\\') from += '\\';
            from += name;
            const uint8_t code = static_cast<uint8_t>(slot);
            const std::string to = device::RspFilePath(&code, 1, 'E');
            ui::ProgressBox box(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
            plat::create_directory("\\Storage Card\\RSP\\");
            ok = CopyAudioFile(from, to) ? 1 : 0;
            plat::trace("rsp", "import %s %s %s", from.c_str(), to.c_str(), ok ? "ok" : "failed");
        }
    }
    device::StorageUseEnd();
    return ok;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditRecordPanel() { RspRecordPrompt(); }
TOLVERN_MENU_AUDIT(kPanel, "", AuditRecordPanel);

}  // namespace

}  // namespace speech
