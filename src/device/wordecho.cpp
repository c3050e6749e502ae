// Word echo (wordecho.h): a finished word spoken at once and kept for the ravu zerav pop-up.
#include "wordecho.h"

#include <cstring>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/function.h"
#include "language/shortforms.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"

namespace device {

namespace {

// Scratch-buffer caller id of the pending ravu zerav word taken from a finished word.
constexpr int kRavuWord = 164;

bool IsPunct(uint8_t c) { return c != '~' && (frame::CharClass[c] & frame::CC_PUNCT) != 0; }

}  // namespace

// Set after a short form such as "Mr." ends with its full stop: the next echoed word keeps
// its capital letters (the flag is then cleared).
static std::atomic<int32_t> bEchoKeepCapital{0};
char* PendingPredWord = nullptr;

void WordEndHook(int character, int flags) {
    const uint8_t c = static_cast<uint8_t>(character);
    if (!(language::FunctionAttr[c] & (language::FA_SEPARATOR | language::FA_PUNCT))) return;
    // The echo holds the longest word with ". " after it and the terminator.
    char word[WORD_ECHO_BUF] = {};
    int n = ui::LastWordLength(ui::edState.crntedit, word, WORD_ECHO_MAX);
    if (n <= 0) return;
    if (frame::status.Language == 1 || frame::status.Language == 2) {
        // German and French stems carry "~" marks that are not spoken.
        int out = 0;
        for (int i = 0; i < n; ++i)
            if (word[i] != '~') word[out++] = word[i];
        word[out] = 0;
        n = out;
        if (n == 0) return;
    }

    if (frame::status.SpeechOn && (flags & WORD_ECHO_SPEAK)) {
        char echo[WORD_ECHO_BUF];
        memcpy(echo, word, static_cast<size_t>(n) + 1);
        char with_stop[WORD_ECHO_BUF];
        snprintf(with_stop, sizeof with_stop, "%.*s.", n, word);
        if (c == '.' && language::IsShortFormWord(with_stop, n + 1, 0)) {
            // "Mr." and the like do not end the sentence: the next word keeps its capital.
            memcpy(echo + n, ". ", 3);
            bEchoKeepCapital = 1;
        } else {
            memcpy(echo + n, " ", 2);
            // A word ending with punctuation ("Mr." again at the blank) is not spoken and
            // leaves the flag for the word after it.
            if (!IsPunct(static_cast<uint8_t>(word[n - 1]))) {
                if (!bEchoKeepCapital.exchange(0))
                    for (int i = 0; i < n; ++i) echo[i] = static_cast<char>(frame::tolower(static_cast<uint8_t>(echo[i])));
                plat::trace("echo", "word \"%s\"", plat::trace_quoted(word, {.latin1 = true}).c_str());
                if (speech::SpeakString(echo) >= 0) speech::SpeechFlush(1);
            }
        }
    }

    for (int i = 0; i < n; ++i) word[i] = static_cast<char>(frame::tolower(static_cast<uint8_t>(word[i])));
    if (frame::status.RavuZerav) {
        if (!PendingPredWord) PendingPredWord = static_cast<char*>(frame::BufAlloc(kRavuWord, 64));
        if (PendingPredWord) snprintf(PendingPredWord, 64, "%.63s", word);
    }
}

}  // namespace device
