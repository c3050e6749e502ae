// What the toolkit's editors and file browser ask of the layers above the toolkit
// (ui/editor_hooks.h): word prediction's share of the editing, the system message line, the
// short forms, the text entry, the page and mode around a menu, the edit menu's function, the
// paste sent on to the computer and the File Organizer's storage; part of InstallToolkitHooks.
#include <cstdint>

#include "io.h"
#include "serial.h"
#include "transfer_storage.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/shortforms.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "ui/editor_hooks.h"
#include "vocab/textentry.h"

namespace device {

void InstallEditorHooks() {
    ui::EditorHooks& h = ui::EditorUpHooks();
    h.PredictionMark = [] { return static_cast<int>(language::wpState.PredMark); };
    // Text came and may have ended a word; a replacing prediction forgets the word it marked.
    h.PredictionTextAdded = [](int word_ended) {
        language::wpState.bTextAdded = 1;
        language::wpState.bWordEnded = word_ended;
        if (language::wpState.bPredReplace) {
            language::wpState.PredMark = 0;
            language::wpState.PredWordIndex = -1;
        }
    };
    h.PredictionCaretMoved = [] { language::wpState.bTextAdded = 1; };
    h.PredictionRefresh = [](int mark) {
        language::wpState.PredMark = mark;
        language::RefreshPrediction();
        language::wpState.PredMark = 0;
    };
    h.PredictionSetVisible = language::WpSetVisible;
    h.SystemMessage = language::SetSystemMessage;
    h.ShortFormStop = language::IsShortFormStop;
    h.EditText = vocab::EditTextBuffer;
    h.RunFunction = [](int code) { language::ExecuteFunction({.code = static_cast<uint8_t>(code)}, 1); };
    h.PasteOutputOn = [] { return language::outMarkers.bOutputOn != 0; };
    h.SendToHost = [](char* data, int count) { return SendToHost(data, count, 0); };
    h.StorageBegin = [] {
        StorageUseBegin();
        ChooseTransferStorage(0, 0);
    };
    h.StorageEnd = StorageUseEnd;
    h.StorageChoice = [] { return static_cast<int>(storageState.StorageChoice.load()); };
}

}  // namespace device
