// The WordQ prediction server client: the request the program sends for each list update, the
// answer file the server writes, and the link to the server process. The server is a separate
// program reached through the platform's companion link (window name "WordQSrv", socket
// ROOT/.WordQSrv.sock); its answers are untrusted and checked whole before any word is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "wordpred.h"

namespace language {

inline constexpr const char* WQ_WINDOW = "WordQSrv";
inline constexpr const char* WQ_PROGRAM = "\\Storage Card\\WordQ\\WordQSrv.exe";
inline constexpr const char* WQ_RESULT_FILE = "\\WQResult";
inline constexpr const char* WQ_FALLBACK_DICT = "\\Storage Card\\WordQ\\es_adv.wqv";

// The commands (dwData of the copy-data messages).
inline constexpr uint32_t WQ_CMD_HELLO = 0, WQ_CMD_STOP = 1, WQ_CMD_LOAD = 2, WQ_CMD_PREDICT = 3;

inline constexpr uint32_t WQ_VERSION = 102;
inline constexpr size_t WQ_REQUEST_SIZE = 312;
inline constexpr size_t WQ_CURRENT_AT = 4, WQ_CURRENT_SIZE = 46;     // 45 characters and the NUL
inline constexpr size_t WQ_PREVIOUS_AT = 50, WQ_PREVIOUS_SIZE = 258; // 254 characters used
inline constexpr size_t WQ_PREVIOUS_MAX = 254;
inline constexpr size_t WQ_FLAGS_AT = 308;
inline constexpr size_t WQ_ANSWER_SIZE = 1548;
inline constexpr size_t WQ_WORDS_AT = 16, WQ_WORD_SLOT = 140;   // 70 UTF-16 units a word

// Host-time bounds of the waits for the server, which runs outside the program clock.
inline constexpr int WQ_START_WAIT_MS = 5000;   // for a server just started to listen
inline constexpr int WQ_REPLY_WAIT_MS = 2000;   // for the reply to one message

// The 312-byte request for a message text: version, the current word (the word the text ends
// with, at most 45 characters), the previous word (the word before the blank in front of the
// current word, at most 254 characters) and the flags (bit 0 use the previous word, bits 1
// and 2 always, bits 3 and 4 suggest spellings).
void WqBuildRequest(const char* text, int use_previous, int suggest_spell, uint8_t out[WQ_REQUEST_SIZE]);

// The words of an answer, in the program's 8-bit text.
struct WqAnswer {
    uint32_t version = 0;
    int count = 0;
    char words[MAX_WP_WORDS][WP_TEXT_SIZE] = {};
};

// Reads an answer file's bytes (at most WQ_ANSWER_SIZE are looked at): the empty text when it
// is used, else why it is refused (a short file, another version, more than 11 words, a word
// that is empty, runs past its slot without its NUL, holds a character outside Latin-1 or a
// control character, or is longer than a list entry holds). A refused answer gives no word.
std::string WqReadAnswer(const uint8_t* data, size_t size, WqAnswer* out);

// The server's dictionary for a Language setting (0 English ... 4 Spanish variant; any other
// value gives the fallback).
const char* WqDictionaryPath(int language);

// Asks the server for the current message text's words: WordQWords and WordQCount hold what a
// good answer gave (nothing otherwise). Starts the server the first time the engine needs it
// after each start of word prediction; a server that is missing or stops answering is left
// alone until the next start, so no update waits for it again.
void WordQServerRequest();
// The same for a given message text.
void WordQServerAsk(const char* text);
// The server part of the start of word prediction: start the server when asked, then have a
// running one load the current language's dictionary; a later request may start it once more.
void WordQServerStart(int start_server);
// Tells a running server to stop (stop_server set) and drops the link.
void WordQServerStop(int stop_server);
// Whether the link to the server is up (tests).
bool WordQConnected();

}  // namespace language
