// Auditory prompts: with AudPrompts on, every new scan position is announced in the prompt
// voice before the scan moves on (the label or message of the highlighted key, "row" and its
// number, a stored block prompt, the name of a character or function); the step timer is
// restarted when the prompt has been spoken. With touch, a first touch of a key speaks its
// prompt.
//
// What the prompts read of the layers above (speech, the screen texts, the vocabulary's
// records, the on-screen keyboards, the prediction list) comes through PromptHost, which the
// frame fills at start-up; an empty entry gives the neutral answer (nothing found).
#pragma once
#include <atomic>
#include <cstdint>

#include "scan.h"

namespace access_methods {

// The screen texts the prompts use, in the current language.
enum PromptWord : int {
    PW_ACTIVITY_ROW, PW_EMPTY, PW_MACRO, PW_SPEAK_DISPLAY, PW_ROW, PW_COLUMN, PW_BLOCK, PW_WORD_LIST,
    PW_USER_KEYS, PW_ACTIVITY, PROMPT_WORDS
};

// A key of the on-screen keyboard.
struct QwertyKeyInfo {
    enum Kind : int { NONE, FUNCTION, BLANK, CHARACTER } kind = NONE;
    int code = 0;      // FUNCTION: its function code
    int ch = 0;        // CHARACTER: its character, and its shifted one (0 none)
    int shifted = 0;
    bool shift_on = false;
};

// A grid key in communication mode.
struct CommKeyInfo {
    bool exists = false;
    bool not_prompted = false;   // the key record marks it as not prompted
    bool masked = false;
    char label[33] = {};
    char icon[9] = {};
};

// An activity: its prompt text and name, and the activity row shown (0 the first).
struct ActivityInfo {
    char prompt[80] = {};
    char name[33] = {};
    int row = 0;
};

// The record lookups copy NUL-terminated texts cut to the given sizes (label: 33 bytes) and
// return the message's length, -1 when there is no record.
struct PromptServices {
    // Hands a prompt to the speech output (which copies it); stops a prompt being spoken.
    void (*speak)(const char* text) = nullptr;
    void (*speech_stop)() = nullptr;
    const char* (*word)(int which) = nullptr;
    // A function's name in the current language.
    const char* (*function_name)(int code) = nullptr;
    // The bytes of the function element that begins at pos (never past the terminator).
    int (*element_length)(const char* pos) = nullptr;
    // The soft key pad: whether it is shown, the label of its key at a place (null: none).
    bool (*soft_keys_shown)() = nullptr;
    const char* (*soft_key_label)(int place) = nullptr;
    // The on-screen keyboard's key at a place.
    bool (*qwerty_key)(int place, QwertyKeyInfo* out) = nullptr;
    // A user key's definition (0 to 2: Udk1 to Udk3) as text; false when it is empty.
    bool (*user_key_text)(int index, char* out, int size) = nullptr;
    // The word of a prediction entry; false when it has none.
    bool (*pred_word)(int index, char* out, int size) = nullptr;
    int (*read_record)(int area, const uint8_t* key, int key_length, char* label, char* message, int size) = nullptr;
    // The current page's key at a location; its masking and see-through bits.
    int (*page_key)(int location, char* label, char* message, int size) = nullptr;
    bool (*location_masked)(int location) = nullptr;
    bool (*location_see_through)(int location) = nullptr;
    // A grid key of communication mode with its contents (cut to size).
    bool (*comm_key)(int place, CommKeyInfo* out, char* contents, int size) = nullptr;
    // The message the icon sequence would give with this key added; the category text of the
    // current sequence and this key's icon.
    bool (*sequence_preview)(int place, char* out, int size) = nullptr;
    bool (*category_text)(int place, char* out, int size) = nullptr;
    // The activity of the activity row (the chosen one with GetActivity, else the current).
    bool (*activity)(ActivityInfo* out) = nullptr;
    // A key of the activity row: the message length (-1 none), its label; *tool set when the
    // row offers tools and activities and the key is a tool; *activity_key when it is an
    // activity, whose info then fills *info.
    int (*activity_key)(int place, char* label, char* message, int size, bool* tool, bool* activity_key,
                        ActivityInfo* info) = nullptr;
};
extern PromptServices PromptHost;

// Composes and speaks the prompt of the current scan position; PromptDone when there is
// nothing to say.
void AuditoryPrompt();
// The prompt of a touched key (touch with AudPrompts on): any thread leaves the key, and the
// logic thread's idle work speaks its prompt. Drop forgets a key not yet announced (the key
// went in with its second press).
void AuditoryPromptRequest(int row, int column);
void AuditoryPromptRequestDrop();
// The idle work's step: a touched key's prompt, else a pending scan prompt once no prompt plays.
void AuditoryPromptIdle();
// Stops a prompt being spoken.
void PromptSpeechStop();
// The prompt-speaking flag: 1 once a prompt is queued, 3 while the speech queue speaks it,
// 0 when none. The speech output reports each change (PromptStateChanged: a prompt that could
// not be queued lets scanning go on) and the prompt's end (PromptDone).
extern std::atomic<int32_t> PromptSpeaking;
void PromptStateChanged(int state, bool refused);
// A prompt ended: the step timer (and the second timer, when it ran as the prompt began)
// restarts unless another prompt is pending.
void PromptDone();

// The prompt code of the current block element: 240 (a line) or 241 (an area) in page mode,
// 36 or 44 in communication mode; 0 for anything else.
int BlockPromptCode();
// Whether a text holds a character other than a blank.
bool HasNonBlank(const char* text);
// The spoken name of a character (13, 27 and the punctuation with names), or the character.
void CharPromptName(int ch, char* out, int size);
// The spoken name of a function.
void FunctionPromptName(int code, char* out, int size);
// A stored message of length bytes reduced to its prompt (at most 253 characters) in out
// (size bytes, at least 1): the text after a prompt marker, else its plain text without
// function elements, a single function's name, "macro ", or a character's name.
void ReduceMessagePrompt(const char* message, int length, char* out, int size);

}  // namespace access_methods
