#include "dbase_services.h"

#include <cstdio>

#include "dbase_internal.h"
#include "frame/Stubs.h"
#include "platform/msgbox.h"
#include "platform/trace.h"
#include "ui/texts.h"

namespace vocab {

// ---------------------------------------------------------------- vocabulary store

int GetGridSize(int locations, int* rows, int* columns) {
    int r, c;
    switch (locations) {
    case 2: r = 2; c = 4; break;
    case 3: r = 3; c = 5; break;
    case 4: r = 2; c = 2; break;
    case 5: r = 7; c = 12; break;
    case 7: r = 6; c = 10; break;
    default: r = 5; c = 9; break;
    }
    if (rows) *rows = r;
    if (columns) *columns = c;
    return r;
}

// Until the key grid exists, the key-definition file holds no sections.
void WriteKeySection(int slot, frame::SettingsFile&, int, int) {
    if (slot == 0) frame::StubCalled("WriteKeySection");
}
int ReadKeyDefFile(int n) {
    plat::trace("stub", "ReadKeyDefFile %d", n);
    return 0;
}
const char* KeyContentsAt(int) { return ""; }
int KeyIconAt(int) { return 0; }
void KeyContentsSet(int slot, const char*) { plat::trace("stub", "KeyContentsSet %d", slot); }
void IconKeyTableSet(int, int) {}
void LoadAreaKeys() { frame::StubCalled("LoadAreaKeys"); }
void ResetPages() { frame::StubCalled("ResetPages"); }
void BuildActivityIndex() { frame::StubCalled("BuildActivityIndex"); }
void DeleteImportedIcons() { frame::StubCalled("DeleteImportedIcons"); }

void ShowDatabaseFull() { detail::ShowDbMessage(ui::TXT[648] ? ui::TXT[648] : ""); }

// ---------------------------------------------------------------- vocabulary files and tools

std::atomic<int32_t> doing_mti{0};
void RavuAreaInit(int allocate) { plat::trace("stub", "RavuAreaInit %d", allocate); }
void RavuAreaFree() { frame::StubCalled("RavuAreaFree"); }
int RavuReadFile(int slot) {
    plat::trace("stub", "RavuReadFile %d", slot);
    return 0;
}
// Nothing to write until the index exists; the flag is kept clear.
int RavuWriteFile(int slot) {
    plat::trace("stub", "RavuWriteFile %d", slot);
    return 1;
}
void RavuRebuild(int) { frame::StubCalled("RavuRebuild"); }
int MessageHasWord(const char*, char* word) {
    word[0] = '\0';
    return 0;
}
void VocabMaskReset(int area) { plat::trace("stub", "VocabMaskReset %d", area); }
void VocabMaskOnSave() {}
void MtiLoadToolbox() { frame::StubCalled("MtiLoadToolbox"); }
void SceneDeleteFiles(int, const char* name) { plat::trace("stub", "SceneDeleteFiles %s", name); }

// ---------------------------------------------------------------- other subsystems

int SavePredictionFiles() {
    frame::StubCalled("SavePredictionFiles");
    return 1;
}
void RspDeleteAll(int, int letter, int number, int digit) {
    plat::trace("stub", "RspDeleteAll %d %d %d", letter, number, digit);
}
std::atomic<int32_t> bPhoneBookExists{0};
void PhoneBookSave() { frame::StubCalled("PhoneBookSave"); }
void PhoneBookClear() { frame::StubCalled("PhoneBookClear"); }
void RemindersSave() { frame::StubCalled("RemindersSave"); }
void NotebookDeleteAll() { frame::StubCalled("NotebookDeleteAll"); }

// ---------------------------------------------------------------- progress panel

int ProgressOpen(int prompt) {
    plat::trace("stub", "ProgressOpen %d", prompt);
    return 0;
}
void ProgressMessage(int, int) {}
void ProgressStep(int) {}
void ProgressClose(int) {}
bool ProgressIsOpen() { return false; }

}  // namespace vocab
