// The WordQ prediction server client: building the request from the message text, reading and
// checking the answer file, and the link to the server process (start, dictionary, predict,
// stop). Every wait for the server is bounded; a server that is missing or stops answering is
// noted in the trace once and left alone until word prediction starts again.
#include "wordq.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/companion.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/Editor.h"

namespace language {

namespace {

constexpr const char* kDictionaries[5] = {
    "\\Storage Card\\WordQ\\en_us_adv.wqv", "\\Storage Card\\WordQ\\de_adv.wqv",
    "\\Storage Card\\WordQ\\fr_eur_adv.wqv", "\\Storage Card\\WordQ\\es_adv.wqv",
    "\\Storage Card\\WordQ\\es_adv.wqv"};

std::shared_ptr<plat::CompanionLink> server;
// Whether the server was looked for (and started when missing) since word prediction started.
bool start_tried = false;
// Whether the missing server program was noted.
bool absent_noted = false;

void WqPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t WqGet32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Sends one message; false when the server did not take it (the link is then dropped, so
// that no later update waits for a server that stopped answering).
bool Send(uint32_t command, const void* data, uint32_t size, plat::LRESULT* result) {
    if (!server) return false;
    plat::LRESULT r = 0;
    const bool ok = plat::companion_send(server.get(), command, data, size, WQ_REPLY_WAIT_MS, &r);
    if (ok)
        plat::trace("wordq", "send %u size %u result %ld", command, size, static_cast<long>(r));
    else
        plat::trace("wordq", "send %u size %u unanswered: server given up", command, size);
    if (!ok) server.reset();
    if (result) *result = ok ? r : 0;
    return ok;
}

// Command 2 with a dictionary path as UTF-16 with its terminator.
bool LoadDictionary(const char* path) {
    std::u16string wide;
    for (const char* p = path; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
    plat::LRESULT result = 0;
    const bool ok = Send(WQ_CMD_LOAD, wide.c_str(), static_cast<uint32_t>((wide.size() + 1) * 2), &result);
    return ok && result != 0;
}

void Connect() { server = plat::companion_connect(WQ_WINDOW, frame::hMainWnd); }

// Starts the server program when none listens and waits (host time, bounded) for it to take
// a connection; a new server is greeted and given the fallback dictionary.
void StartServer() {
    if (!server) Connect();
    if (server) return;
    if (!plat::process_start(WQ_PROGRAM)) {
        // Said once a run: a device without the server is no fault to repeat at every start.
        if (!absent_noted) plat::trace("wordq", "no server \"%s\"", plat::trace_quoted(WQ_PROGRAM, {.latin1 = true}).c_str());
        absent_noted = true;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WQ_START_WAIT_MS);
    while (!server && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Connect();
    }
    if (!server) {
        plat::trace("wordq", "server started but not listening after %d ms", WQ_START_WAIT_MS);
        return;
    }
    Send(WQ_CMD_HELLO, nullptr, 0, nullptr);
    if (!LoadDictionary(WQ_FALLBACK_DICT)) plat::trace("wordq", "the fallback dictionary was not loaded");
}

// The language's dictionary, else the fallback.
void LoadLanguageDictionary() {
    if (!server) return;
    if (!LoadDictionary(WqDictionaryPath(frame::status.Language)) && server) LoadDictionary(WQ_FALLBACK_DICT);
}

bool IsLatin1Printable(uint32_t unit) { return unit >= 0x20 && unit <= 0xFF && !(unit >= 0x7F && unit < 0xA0); }

// Copies at most max characters of a word of text from start to end into a field of size bytes.
void PutWord(uint8_t* field, size_t size, const char* text, int start, int end, size_t max) {
    memset(field, 0, size);
    size_t n = end > start ? static_cast<size_t>(end - start) : 0;
    if (n > max) n = max;
    memcpy(field, text + start, n);
}

}  // namespace

const char* WqDictionaryPath(int language) {
    return language >= 0 && language <= 4 ? kDictionaries[language] : WQ_FALLBACK_DICT;
}

void WqBuildRequest(const char* text, int use_previous, int suggest_spell, uint8_t out[WQ_REQUEST_SIZE]) {
    memset(out, 0, WQ_REQUEST_SIZE);
    WqPut32(out, WQ_VERSION);
    const int length = static_cast<int>(strlen(text));
    int current = length;   // where the current word starts (the end: no current word)
    int start = 0;
    if (WpFindWordStart(text, -1, &start)) current = start;
    PutWord(out + WQ_CURRENT_AT, WQ_CURRENT_SIZE, text, current, length, WQ_CURRENT_SIZE - 1);
    // The previous word ends two characters before the current word: a blank after a word.
    if (current >= 2 && text[current - 1] == ' ' && WpFindWordStart(text, current - 2, &start))
        PutWord(out + WQ_PREVIOUS_AT, WQ_PREVIOUS_SIZE, text, start, current - 1, WQ_PREVIOUS_MAX);
    const uint32_t flags = (use_previous ? 1u : 0u) | 6u | (suggest_spell ? 24u : 0u);
    WqPut32(out + WQ_FLAGS_AT, flags);
}

std::string WqReadAnswer(const uint8_t* data, size_t size, WqAnswer* out) {
    *out = WqAnswer{};
    if (size > WQ_ANSWER_SIZE) size = WQ_ANSWER_SIZE;
    char why[96];
    if (size < WQ_WORDS_AT) {
        snprintf(why, sizeof why, "%zu bytes, too short", size);
        return why;
    }
    const uint32_t version = WqGet32(data), count = WqGet32(data + 4);
    if (version != WQ_VERSION) {
        snprintf(why, sizeof why, "version %u, %u expected", version, WQ_VERSION);
        return why;
    }
    if (count > static_cast<uint32_t>(MAX_WP_WORDS)) {
        snprintf(why, sizeof why, "%u words, at most %d", count, MAX_WP_WORDS);
        return why;
    }
    WqAnswer answer;
    answer.version = version;
    for (uint32_t w = 0; w < count; ++w) {
        const size_t at = WQ_WORDS_AT + w * WQ_WORD_SLOT;
        // The last word's slot is cut by the end of the answer (66 units for the eleventh).
        const size_t slot_end = std::min(at + WQ_WORD_SLOT, size);
        size_t n = 0;
        bool ended = false;
        for (size_t p = at; p + 1 < slot_end; p += 2) {
            const uint32_t unit = data[p] | static_cast<uint32_t>(data[p + 1]) << 8;
            if (unit == 0) {
                ended = true;
                break;
            }
            if (!IsLatin1Printable(unit)) {
                snprintf(why, sizeof why, "word %u holds the character U+%04X", w + 1, unit);
                return why;
            }
            if (n + 1 >= sizeof answer.words[0]) {
                snprintf(why, sizeof why, "word %u longer than %zu characters", w + 1, sizeof answer.words[0] - 1);
                return why;
            }
            answer.words[w][n++] = static_cast<char>(unit);
        }
        if (!ended) {
            snprintf(why, sizeof why, "word %u runs past its place", w + 1);
            return why;
        }
        if (n == 0) {
            snprintf(why, sizeof why, "word %u is empty", w + 1);
            return why;
        }
        answer.words[w][n] = 0;
    }
    answer.count = static_cast<int>(count);
    *out = answer;
    return "";
}

void WordQServerStart(int start_server) {
    start_tried = false;
    if (start_server) {
        start_tried = true;
        StartServer();
    } else if (!server) {
        return;
    }
    LoadLanguageDictionary();
}

void WordQServerStop(int stop_server) {
    if (stop_server && server) Send(WQ_CMD_STOP, nullptr, 0, nullptr);
    if (stop_server) server.reset();
    // The next start of word prediction may look for the server again.
    start_tried = false;
}

bool WordQConnected() { return server != nullptr; }

void WordQServerRequest() {
    const ui::Editor* ed = ui::edState.workspace;
    const std::string text = ed && ed->m_pText ? std::string(ed->m_pText, static_cast<size_t>(ed->m_iTextLen)) : "";
    WordQServerAsk(text.c_str());
}

void WordQServerAsk(const char* text) {
    wpState.WordQCount = 0;
    memset(wpState.WordQWords, 0, sizeof wpState.WordQWords);
    if (!server && !start_tried) {
        // The first request since prediction started looks for the server, once.
        start_tried = true;
        StartServer();
        LoadLanguageDictionary();
    }
    if (!server) return;
    uint8_t request[WQ_REQUEST_SIZE];
    WqBuildRequest(text, frame::status.WpUsePrevious, frame::status.WpSuggestSpell, request);
    // An answer left from an earlier request must not pass for this one's.
    plat::delete_file(WQ_RESULT_FILE);
    plat::LRESULT result = 0;
    if (!Send(WQ_CMD_PREDICT, request, sizeof request, &result) || result == 0) return;
    plat::File file = plat::open_file(WQ_RESULT_FILE, plat::kFileRead, plat::Disposition::OpenExisting);
    if (!file.is_open()) {
        plat::trace("wordq", "answer refused: no answer file");
        return;
    }
    uint8_t bytes[WQ_ANSWER_SIZE];
    size_t got = 0;
    while (got < sizeof bytes) {
        const int64_t n = file.read(bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    WqAnswer answer;
    const std::string why = WqReadAnswer(bytes, got, &answer);
    if (!why.empty()) {
        plat::trace("wordq", "answer refused: %s", why.c_str());
        return;
    }
    wpState.WordQCount = answer.count;
    memcpy(wpState.WordQWords, answer.words, sizeof wpState.WordQWords);
    plat::trace("wordq", "answer %d words", answer.count);
}

}  // namespace language
