// The speech text composition: characters are collected into words, each finished word is
// replaced by its entry in the pronunciation dictionary (area 3) when it has one, punctuation
// and spacing are tidied for the synthesizer, and the text is cut into speech requests for
// the queue. Also the auditory prompts' own composition and the Euro rewrite.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/shortforms.h"
#include "platform/trace.h"
#include "speech.h"
#include "speech_internal.h"
#include "synth.h"
#include "ui/Editor.h"
#include "vocab/dbase.h"

namespace speech {

int32_t SpeechNoLookup = 0;

namespace {

// Caller ids of the scratch buffers.
constexpr int kIdTextFlush = 1, kIdTextReplace = 2, kIdTextStart = 3, kIdPromptOut = 46, kIdPromptWord = 80;

constexpr int kTextSize = 64;
// The text is handed on once it holds this many characters; one call of SpeechAddChar writes
// at most two, so the text and its NUL always fit the 64 bytes.
constexpr int kTextFlushAt = kTextSize - 2;
constexpr int kWordMax = 32;

char* SpeechText = nullptr;
int TextLen = 0;
char SpeechWord[kWordMax + 1] = {};
char SpeechWordKey[kWordMax + 1] = {};
int WordLen = 0;
// The logic thread composes; a stop from another thread (a tap cutting a prompt, on the
// window's thread) closes the utterance and the brackets, so these two are atomics.
std::atomic<int> SpeechInBrackets{0};
std::atomic<uint8_t> SpeechUtteranceOpen{0};

constexpr uint16_t kPrintable = 0x57;

bool is_blank(int c) { return c == ' ' || (frame::CharClass[c & 0xFF] & frame::CC_BLANK); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return c != 0 && language::get_wfc(c, 1) >= 0; }

bool take_text(int caller) {
    if (SpeechText) return true;
    SpeechText = static_cast<char*>(frame::BufAlloc(caller, kTextSize));
    TextLen = 0;
    return SpeechText != nullptr;
}

void put(char c) {
    if (!take_text(kIdTextFlush) || TextLen >= kTextSize - 1) return;
    SpeechText[TextLen++] = c;
    SpeechText[TextLen] = 0;
}

// The signs of the upper half of the character set that the synthesizers say (currency, degree,
// fractions, guillemets and the like). The class table gives them no class, yet they are part
// of what is said; the undefined codes and the soft hyphen are not.
bool is_spoken_sign(int c) {
    if (c < 0x80 || c > 0xBF) return false;
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D && c != 0xA0 && c != 0xAD;
}

// The character as it goes to the text: a no-break space and anything not printable become a
// blank, ESC is dropped under the built-in engine, and 0 (the end of a word) adds nothing. The
// vertical tab goes on as it is: it ends the utterance. A spoken sign goes on as it is.
int map_char(int c) {
    if (c == 0) return 0;
    if (c == 0x0B) return c;
    if (c == 0x1B && synthState.ActiveSynth == 0) return 0;
    if (c == 0xA0) return ' ';
    if (is_spoken_sign(c)) return c;
    if (!(frame::CharClass[c] & kPrintable)) return ' ';
    return c;
}

// Looks the word's key up in the dictionary: 1 replaced (its message went to the text, an
// empty one drops the word), 0 not found, -1 the queue refused the text.
int replace_word(const char* key, int keylen) {
    char* message = nullptr;
    vocab::RecordPartsOut parts;
    parts.message = &message;
    const int n = vocab::DbReadRecord(vocab::DICT_AREA, reinterpret_cast<const uint8_t*>(key), keylen, parts);
    int result = 0;
    if (n >= 0 && message) {
        result = 1;
        for (int i = 0; i < n && message[i]; ++i)
            if (SpeechAddChar(static_cast<uint8_t>(message[i])) < 0) {
                result = -1;
                break;
            }
    }
    if (message) frame::BufFree(&message);
    return result;
}

void after_char(int c) {
    if (synthState.ActiveSynth == 0) {
        if (c == '[') SpeechInBrackets = 1;
        else if (c == ']') SpeechInBrackets = 0;
    } else {
        SpeechInBrackets = 0;
    }
    if (c == 0xA0) SpeechNoLookup = 1;
}

}  // namespace

void SpeechInit() {
    WordLen = 0;
    SpeechWord[0] = 0;
    SpeechWordKey[0] = 0;
    SpeechInBrackets = 0;
    if (SpeechText) frame::BufFree(&SpeechText);
    take_text(kIdTextStart);
    SpeechUtteranceOpen = 0;
}

void SpeechCompositionStop() {
    SpeechInBrackets = 0;
    SpeechUtteranceOpen = 0;
}

const char* SpeechPendingText() { return SpeechText ? SpeechText : ""; }

int SpeakChar(int c) {
    c &= 0xFF;
    const bool letter = is_letter(c);
    int result = 0;
    if (WordLen == 0 && (SpeechInBrackets || !letter)) {
        const int m = map_char(c);
        if (m) result = SpeechAddChar(m);
    } else if (letter && WordLen < kWordMax && !SpeechInBrackets) {
        SpeechWord[WordLen] = static_cast<char>(c);
        SpeechWordKey[WordLen] = static_cast<char>(frame::toupper(c));
        ++WordLen;
        SpeechWord[WordLen] = 0;
        SpeechWordKey[WordLen] = 0;
        return 0;
    } else {
        // The pending word ends here.
        char word[kWordMax + 1];
        memcpy(word, SpeechWord, static_cast<size_t>(WordLen) + 1);
        const int len = WordLen;
        WordLen = 0;
        SpeechWord[0] = 0;
        const int m = map_char(c);
        int replaced = 0;
        if (!SpeechNoLookup) replaced = replace_word(SpeechWordKey, len);
        if (replaced < 0) result = -1;
        else if (replaced == 0) result = SpeechAddString(word);
        if (m && result >= 0) {
            const int r = SpeechAddChar(m);
            if (r != 0) result = r;
        }
        SpeechWordKey[0] = 0;
    }
    after_char(c);
    return result;
}

int SpeechAddChar(int c) {
    c &= 0xFF;
    if (!take_text(kIdTextFlush)) return 0;
    bool done = false;
    if (TextLen > 0) {
        const int p = static_cast<uint8_t>(SpeechText[TextLen - 1]);
        if (p == '.' && is_digit(c)) {
            if (TextLen >= 2 && !is_blank(static_cast<uint8_t>(SpeechText[TextLen - 2])) &&
                !is_digit(static_cast<uint8_t>(SpeechText[TextLen - 2]))) {
                SpeechText[TextLen - 1] = ' ';
                put('.');
            }
            put(static_cast<char>(c));
            done = true;
        } else if (p == ',') {
            if (!is_blank(c) && !is_digit(c) && c != '\'' && c != '"') put(' ');
        } else if (p == '.' || p == '?' || p == '!' || p == ';') {
            if (!is_blank(c) && c != '\'' && c != '"') put(' ');
        }
    }
    if (!done) {
        if (c == 0xAB || c == 0xBB) c = ',';
        if (strchr(".,?!:;", c) && c != 0) {
            while (TextLen > 0 && SpeechText[TextLen - 1] == ' ') SpeechText[--TextLen] = 0;
        }
        put(static_cast<char>(c));
    }
    if (c == 0x0B) return SpeechFlush(1);
    if (TextLen >= kTextFlushAt) return SpeechFlush(0);
    return 0;
}

int SpeechAddString(const char* s) {
    int r = 0;
    for (; s && *s; ++s) {
        r = SpeechAddChar(static_cast<uint8_t>(*s));
        if (r < 0) return r;
    }
    return r;
}

int SpeakString(const char* s) {
    int r = 0;
    for (; s && *s; ++s) {
        r = SpeakChar(static_cast<uint8_t>(*s));
        if (r < 0) return r;
    }
    return r;
}

void SpeakRange(const char* first, const char* last) {
    if (!first || !last) return;
    bool failed = false;
    for (const char* p = first; p <= last; ++p)
        if (SpeakChar(static_cast<uint8_t>(*p)) < 0) {
            failed = true;
            break;
        }
    if (!failed) SpeakChar(' ');
    SpeechFlush(1);
}

void SpeakRangeText(const char* text, int length) {
    if (!text || length <= 0) return;
    SpeakRange(text, text + length - 1);
}

void SpeakRangeSkipIcons(const char* first, const char* last) {
    if (!first || !last) return;
    for (const char* p = first; p < last;) {
        const auto c = static_cast<uint8_t>(*p);
        if (language::FunctionAttr[c] & 4) {
            // A function element is skipped whole, its parameter text included: the parameter
            // names a page, a file or a number and is not part of what is said.
            const int n = std::max(1, language::ElementLength(p));
            p += std::min<ptrdiff_t>(n, last - p);
            continue;
        }
        if (SpeakChar(c) < 0) break;
        ++p;
    }
    SpeechFlush(1);
}

int SpeechFlush(int final) {
    if (!SpeechText) {
        take_text(kIdTextFlush);
        return 0;
    }
    if (final && WordLen > 0) SpeakChar(0);
    if (!SpeechText) take_text(kIdTextFlush);
    if (!SpeechText) return 0;
    // Nothing to say and no utterance open: nothing is queued, and no utterance is opened
    // either, so the next text still starts one (with the voice prefix and the start mark).
    if (TextLen == 0 && !SpeechUtteranceOpen) return 0;
    if (!strstr(synthState.VoicePrefix[0], ":nv"))
        for (char* p = SpeechText; (p = strstr(p, ":nv")) != nullptr; p += 3) p[2] = 'p';
    if (TextLen > 1 && SpeechText[TextLen - 1] == '.') {
        int start = TextLen - 1;
        while (start > 0 && SpeechText[start - 1] != ' ') --start;
        if (language::IsShortFormWord(SpeechText + start, TextLen - start, 1) && TextLen < kTextSize - 1) put(' ');
    }
    SpeechBlock b;
    b.flags = SB_TEXT | (final ? SB_LAST : 0) | (SpeechUtteranceOpen ? 0 : SB_FIRST);
    b.length = static_cast<uint8_t>(TextLen);
    if (TextLen <= 5) {
        memcpy(b.blk.ch, SpeechText, static_cast<size_t>(TextLen));
        memset(SpeechText, 0, kTextSize);
        TextLen = 0;
    } else {
        b.flags |= SB_POINTER;
        b.buf.sptr = SpeechText;
        SpeechText = nullptr;
        TextLen = 0;
        take_text(kIdTextReplace);
    }
    const int r = SpeechQueuePut(b);
    if (r < 0) {
        // The wait for room was abandoned and the speech stopped: what the utterance still
        // holds is dropped with it, and its closing flush queues nothing. The next text starts
        // an utterance of its own.
        WordLen = 0;
        SpeechWord[0] = 0;
        SpeechWordKey[0] = 0;
        if (SpeechText) memset(SpeechText, 0, kTextSize);
        TextLen = 0;
        SpeechCompositionStop();
        return r;
    }
    SpeechUtteranceOpen = final ? 0 : 1;
    return r;
}

void SpeakPrompt(char* text) {
    if (!text) return;
    char* out = static_cast<char*>(frame::BufAlloc(kIdPromptOut, 256));
    char* word = static_cast<char*>(frame::BufAlloc(kIdPromptWord, 256));
    if (!out || !word) {
        if (out) frame::BufFree(&out);
        if (word) frame::BufFree(&word);
        frame::BufFree(&text);
        TellPromptState(0, true);
        return;
    }
    constexpr int kOutMax = 254;   // the output stops before it would reach 255 bytes
    int olen = 0, wlen = 0;
    bool in_brackets = false, as_written = false, full = false;
    const size_t text_cap = frame::BufCapacity(text) ? frame::BufCapacity(text) : strlen(text) + 1;
    auto emit = [&](const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (olen >= kOutMax) {
                full = true;
                return;
            }
            out[olen++] = s[i];
        }
    };
    for (size_t i = 0; i < text_cap && !full; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (in_brackets) {
            if (c == 0) break;
            emit(reinterpret_cast<const char*>(&c), 1);
            if (c == ']') in_brackets = false;
            continue;
        }
        const bool delimiter = c == 0 || c == 0xA0 || strchr(" !\",.:;?[", c);
        if (!delimiter) {
            if (wlen >= 255) wlen = 0;
            word[wlen++] = static_cast<char>(c);
            continue;
        }
        const bool nbsp = c == 0xA0;
        if (nbsp) {
            text[i] = ' ';
            c = ' ';
        }
        if (wlen > 0) {
            word[wlen] = 0;
            if (as_written) {
                char buf[300];
                const int n = snprintf(buf, sizeof buf, "%s%s", "[:pr al]", word);
                emit(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
            } else {
                char* message = nullptr;
                vocab::RecordPartsOut parts;
                parts.message = &message;
                const int n = vocab::DbReadRecord(vocab::DICT_AREA, reinterpret_cast<const uint8_t*>(word), wlen, parts);
                if (n >= 0 && message) emit(message, strnlen(message, static_cast<size_t>(n)));
                else emit(word, static_cast<size_t>(wlen));
                if (message) frame::BufFree(&message);
            }
            wlen = 0;
        }
        // From the first no-break space on, the built-in engine pronounces words as written.
        if (nbsp && synthState.ActiveSynth == 0) as_written = true;
        if (c == 0) break;
        emit(reinterpret_cast<const char*>(&c), 1);
        if (c == '[' && synthState.ActiveSynth == 0) in_brackets = true;
    }
    out[std::min(olen, 175)] = 0;
    frame::BufFree(&text);
    frame::BufFree(&word);
    SpeechBlock b;
    b.flags = SB_LAST | SB_POINTER | SB_PROMPT | SB_PROMPT_VOICE | SB_TEXT | SB_FIRST;
    b.length = static_cast<uint8_t>(strlen(out));
    b.buf.sptr = out;
    if (SpeechQueuePut(b) > 0) TellPromptState(1, false);
    else TellPromptState(0, true);
}

void ExpandEuroSign(char* buf, size_t size) {
    if (!buf || size == 0 || !strchr(buf, '\x80')) return;
    // The rewrite is built in a work buffer of the text's own size; every step is checked
    // against it, and a text whose rewrite would not fit stays as it was.
    std::string work;
    const char* p = buf;
    for (const char* sign; (sign = strchr(p, '\x80')) != nullptr;) {
        work.append(p, static_cast<size_t>(sign - p));
        const char* q = sign + 1;
        size_t run = strspn(q, "0123456789,.");
        while (run > 0 && (q[run - 1] == ',' || q[run - 1] == '.')) --run;
        work.append(q, run);
        work += (!work.empty() && is_digit(static_cast<uint8_t>(work.back()))) ? " Euros" : " Euro";
        p = q + run;
        if (work.size() >= size) break;
    }
    work += p;
    if (work.size() + 1 > size) {
        frame::AssertFailed("strlen(tmpbuf) + strlen(p) < sizeof(tmpbuf)", __FILE__, __LINE__);
        return;
    }
    memcpy(buf, work.c_str(), work.size() + 1);
}

int IntToDigits(int n, char* out) {
    if (!out) return 0;
    if (n < 0) n = 0;
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

}  // namespace speech
