// The removable storage of a transfer: which medium, waiting for one, and the paths of the
// transferred files through the file browser and the file-name dialog; the mark of a transfer
// that runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "transfer_storage.h"

#include "frame/crt.h"
#include "frame/globals.h"
#include "io.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace device {

std::atomic<int32_t> doing_mti{0};
constinit TransferStorageState storageState;
const char* const StorageRoot[5] = {"", "\\USB Storage", "\\SD Card", "", ""};

namespace {

std::atomic<int32_t> nesting{0};
// The longest device path a transfer builds (the device's limit).
constexpr size_t kMaxPath = 260;

bool Present(const char* root) { return plat::get_attributes(root) != plat::kInvalidAttributes; }

bool IsDirectory(const char* path) {
    const uint32_t a = plat::get_attributes(path);
    return a != plat::kInvalidAttributes && (a & plat::kAttrDirectory);
}

// True when path is the folder root or lies under it.
bool UnderRoot(const char* path, const char* root) {
    const size_t n = strlen(root);
    return frame::StartsWithNoCase(path, root) && (path[n] == 0 || path[n] == '\\');
}

}  // namespace

void StorageUseBegin() { ++nesting; }

void StorageUseEnd() { --nesting; }

int StorageNesting() { return nesting.load(); }

int ChooseTransferStorage(int parent, int prompt) {
    if (nesting.load() >= 2) return storageState.StorageChoice.load();
    const int mask = (Present(StorageRoot[1]) ? 1 : 0) | (Present(StorageRoot[2]) ? 2 : 0);
    int choice;
    if (mask == 3) choice = 4;
    else if (mask == 1) choice = 1;
    else if (mask == 2) choice = 2;
    else choice = WaitForTransferStorage(parent, prompt);
    storageState.StoragePresent = mask;
    storageState.StorageChoice = choice;
    plat::trace("storage", "choice %d present %d", choice, mask);
    return choice;
}

int WaitForTransferStorage(int, int) {
    if (ui::TestModeOn()) return 0;
    ui::ProgressBox box(ui::PromptText(ui::PROMPT_LOOKING_FOR_DRIVE), 1, ui::ProgressBox::MODE_MESSAGE);
    int result = 0;
    for (int idle_rounds = 0;; ++idle_rounds) {
        if (Present(StorageRoot[1])) {
            result = 1;
            break;
        }
        if (Present(StorageRoot[2])) {
            result = 2;
            break;
        }
        if (box.CheckCancel() || frame::ExitRequested.load() || frame::StopFlag.load()) break;
        // Nothing happens here until a medium is inserted or Cancel is pressed: the program
        // waits for input as a menu does (the idle work goes on, input wakes it at once, and
        // once a round has run the wait counts as a rest).
        ui::LogicWaitingForInput = idle_rounds > 0 ? 1 : 0;
        IdleWork(1);
        ui::LogicWaitingForInput = 0;
    }
    box.Close();
    return result;
}

int PickStorageFile(char* pathOut, size_t size, const char* filter, int titlePrompt) {
    const int choice = storageState.StorageChoice.load();
    const char* start = choice >= 0 && choice <= 4 ? StorageRoot[choice] : "";
    if (!ui::BrowseFiles(start, filter, ui::PromptText(titlePrompt), 0, 0, 1)) return 0;
    char folder[ui::BROWSE_PATH_SIZE];
    char name[ui::BROWSE_NAME_MAX + 1];
    if (!ui::BrowserGetPath(folder, sizeof folder)) return 0;
    bool have = ui::BrowserNextFile(name, sizeof name) != 0;
    char rest[ui::BROWSE_NAME_MAX + 1];
    while (have && ui::BrowserNextFile(rest, sizeof rest)) {
    }
    if (!have || !name[0]) return 0;
    const int n = snprintf(pathOut, size, "%s\\%s", folder, name);
    return n > 0 && static_cast<size_t>(n) < size && static_cast<size_t>(n) <= kMaxPath ? 1 : 0;
}

int AskStorageFileName(char* path, size_t size, const char* extension, int prompt) {
    char name[129];
    snprintf(name, sizeof name, "%s", path);
    const int choice = storageState.StorageChoice.load();
    std::string folder;
    const bool saved = storageState.TransferSaveDirSet && (storageState.TransferSaveDirStorage == choice || choice == 4) &&
                       IsDirectory(storageState.TransferSaveDir);
    if (saved) {
        folder = storageState.TransferSaveDir;
    } else if (choice == 4) {
        if (!ui::BrowseFiles("", nullptr, ui::PromptText(ui::PROMPT_SELECT_SAVE_DIR), 0, 1, 1)) return 0;
        char chosen[ui::BROWSE_PATH_SIZE];
        if (!ui::BrowserGetPath(chosen, sizeof chosen)) return 0;
        folder = chosen;
    } else {
        folder = choice >= 0 && choice <= 4 ? StorageRoot[choice] : "";
    }
    folder += "\\";
    for (;;) {
        char typed[129];
        memcpy(typed, name, sizeof typed);
        typed[124] = 0;
        if (!ui::AskFileName(nullptr, typed, 124, prompt, name)) {
            path[0] = 0;
            return 0;
        }
        snprintf(name, sizeof name, "%s", typed);
        const std::string full = folder + typed + extension;
        // A path the device cannot hold is asked again, as a name that does not fit.
        if (full.size() > kMaxPath || full.size() >= size) {
            char text[400];
            snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_FILE), full.substr(0, 300).c_str());
            ui::message_box(ui::MB_OK, text);
            continue;
        }
        if (plat::file_exists(full) && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_FILE_EXISTS) != ui::MB_ANSWER_YES) continue;
        snprintf(path, size, "%s", full.c_str());
        ui::MenuRedraw();
        return 1;
    }
}

void SelectSaveDirectory() {
    if (!ui::BrowseFiles("", nullptr, ui::PromptText(ui::PROMPT_SELECT_SAVE_DIR), 0, 1, 1)) return;
    char chosen[ui::BROWSE_PATH_SIZE];
    if (!ui::BrowserGetPath(chosen, sizeof chosen) || strlen(chosen) >= sizeof storageState.TransferSaveDir) return;
    memcpy(storageState.TransferSaveDir, chosen, strlen(chosen) + 1);
    if (UnderRoot(chosen, StorageRoot[1])) {
        storageState.TransferSaveDirSet = 1;
        storageState.TransferSaveDirStorage = 1;
    } else if (UnderRoot(chosen, StorageRoot[2])) {
        storageState.TransferSaveDirSet = 1;
        storageState.TransferSaveDirStorage = 2;
    } else {
        storageState.TransferSaveDirSet = 0;
    }
}

}  // namespace device
