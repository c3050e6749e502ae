// What the editors and the file browser ask of the layers above the toolkit: word prediction's
// share of the editing (the text added, the caret moved, an undo replayed, the list shown or
// hidden with the editor), the system message line, the short forms whose full stop ends no
// sentence, the text entry, the page and mode kept around a menu, the edit menu's function
// carried out, text pasted on to the connected computer, and the removable storage of the File
// Organizer. The device services fill them at start-up (device::InstallToolkitHooks); the
// functions below call them, and each does nothing, or answers no, 0 or false, while its hook is
// not installed.
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {

struct EditorHooks {
    // Word prediction (language/wordpred.h): the insertion marker an undo entry keeps; text added
    // at the caret (word_ended: its last byte ends a word); the caret moved; the list computed
    // again with a marker (an undo step replayed); the list shown (1) or hidden (0).
    std::atomic<int (*)()> PredictionMark{nullptr};
    std::atomic<void (*)(int word_ended)> PredictionTextAdded{nullptr};
    std::atomic<void (*)()> PredictionCaretMoved{nullptr};
    std::atomic<void (*)(int mark)> PredictionRefresh{nullptr};
    std::atomic<void (*)(int visible)> PredictionSetVisible{nullptr};
    // The system message line (language::SetSystemMessage).
    std::atomic<void (*)(const char* text)> SystemMessage{nullptr};
    // Whether the full stop at dot of text (length bytes) belongs to a short form
    // (language::IsShortFormStop).
    std::atomic<bool (*)(const char* text, int length, int dot)> ShortFormStop{nullptr};
    // The program-wide text entry (vocab::EditTextBuffer): 1 with OK, 0 with Cancel.
    std::atomic<int (*)(int max_length, char* buffer, int* length, const char* prompt, int allow_functions,
                        const char* help_text, int keep_marked)>
        EditText{nullptr};
    // A function code carried out as a key's (language::ExecuteFunction, interactive).
    std::atomic<void (*)(int code)> RunFunction{nullptr};
    // Whether the OUTPUT-ON functions send pasted text on (language::outMarkers), and a text
    // sent to the connected computer (device::SendToHost): -1 when the user cancelled it.
    std::atomic<bool (*)()> PasteOutputOn{nullptr};
    std::atomic<int (*)(char* data, int count)> SendToHost{nullptr};
    // The removable storage of a File Organizer command (device/transfer_storage.h): its use
    // begun and the storage chosen, its use ended, and the storage chosen (1 "\USB Storage",
    // 2 "\SD Card", 0 none).
    std::atomic<void (*)()> StorageBegin{nullptr};
    std::atomic<void (*)()> StorageEnd{nullptr};
    std::atomic<int (*)()> StorageChoice{nullptr};
};
// The one table of them, kept in its module.
EditorHooks& EditorUpHooks();

int PredictionMark();
void PredictionTextAdded(int word_ended);
void PredictionCaretMoved();
void PredictionRefresh(int mark);
void PredictionSetVisible(int visible);
void SystemMessage(const char* text);
bool ShortFormStop(const char* text, int length, int dot);
int EditText(int max_length, char* buffer, int* length, const char* prompt, int allow_functions, const char* help_text,
             int keep_marked);
void RunFunction(int code);
bool PasteOutputOn();
int SendToHost(char* data, int count);
void StorageBegin();
void StorageEnd();
int StorageChoice();

}  // namespace ui
