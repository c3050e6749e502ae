// Date and time texts, the clock's text, the speak and insert functions of the time and date,
// and the word at a position.
#include "function.h"

#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/output.h"
#include "device/serial.h"
#include "getnext.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace language {

void FormatDateTime(const plat::LocalTime& time, int kind, char* text, size_t size) {
    if (size == 0) return;
    text[0] = 0;
    const bool twelve = frame::status.TimeFormat != 0;
    const bool day_first = frame::status.DateFormat != 0;
    const int h = twelve ? (time.hour % 12 == 0 ? 12 : time.hour % 12) : time.hour;
    const char* ampm = ui::TXT[time.hour < 12 ? ui::PROMPT_AM : ui::PROMPT_PM];
    const char* label = ui::TXT[day_first ? ui::PROMPT_DAY_FIRST_LABEL : ui::PROMPT_MONTH_FIRST_LABEL];
    const char sep = strchr(label, '/') ? '/' : '.';
    // A month outside 1 to 12 (a bad clock value) names no month rather than reading past the table.
    const char* month = time.month >= 1 && time.month <= 12 ? ui::TXT[ui::PROMPT_JANUARY + time.month - 1] : "";
    const int first = day_first ? time.day : time.month;
    const int second = day_first ? time.month : time.day;
    // The three time forms differ in their punctuation only.
    auto put_time = [&](char* out, size_t n, const char* form12, const char* form24) {
        if (twelve)
            snprintf(out, n, form12, h, time.minute, ampm);
        else
            snprintf(out, n, form24, h, time.minute);
    };
    switch (kind) {
    case DT_CLOCK: {
        // Two-digit year: the year modulo 100, so that years before 2000 show no minus sign.
        const int yy = (time.year % 100 + 100) % 100;
        char clock_time[32];
        put_time(clock_time, sizeof clock_time, "%d:%02d%s", "%d:%02d");
        snprintf(text, size, "%d%c%d%c%02d %s", first, sep, second, sep, yy, clock_time);
        break;
    }
    case DT_SPOKEN_TIME:
        put_time(text, size, "%d %02d %s ", "%d %02d ");
        break;
    case DT_SPOKEN_DATE:
        if (day_first)
            snprintf(text, size, "%d %s %d ", time.day, month, time.year);
        else
            snprintf(text, size, "%s %d %d ", month, time.day, time.year);
        break;
    case DT_INSERTED_TIME:
        put_time(text, size, "%d:%02d%s ", "%d:%02d ");
        break;
    case DT_INSERTED_DATE:
        snprintf(text, size, "%d%c%d%c%d ", first, sep, second, sep, time.year);
        break;
    default:
        break;
    }
}

void FormatLocalTime(int kind, char* text, size_t size) { FormatDateTime(plat::local_time(), kind, text, size); }

void SpeakTimeDate(int kind) {
    char text[64];
    FormatLocalTime(kind, text, sizeof text);
    device::OutputToSpeech(text, static_cast<int>(strlen(text)));
    speech::SpeechFlush(1);
}

void InsertTimeDate(int kind) {
    char text[64];
    FormatLocalTime(kind, text, sizeof text);
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return;
    const int length = static_cast<int>(strlen(text));
    device::OutputToDisplay(text, length);
    if (frame::status.Output && !frame::status.DelayedOutput && outMarkers.bOutputOn && (ed == ui::edState.workspace || ed == ui::edState.notebook))
        device::OutputToHost(text, length);
}

namespace {
constexpr unsigned char kOpenQuote = 171, kCloseQuote = 187;

bool EndsWord(unsigned char c) {
    return (FunctionAttr[c] & FA_SEPARATOR) || c == kOpenQuote || c == kCloseQuote || strchr(",.?!;:", c) != nullptr;
}
}  // namespace

bool GetWordBounds(const char* text, int text_len, int pos, int* start, int* length) {
    if (!text || text_len <= 0) return false;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    pos = std::clamp(pos, 0, text_len);
    if (pos == 0 && t[0] == kOpenQuote) {
        int end = 1;
        while (end < text_len && t[end] != kCloseQuote) ++end;
        if (end < text_len) ++end;   // the closing quote belongs to the block
        *start = 0;
        *length = end;
        return true;
    }
    // A dot between two word characters (as in e.g.) is part of the word.
    auto in_word = [&](int i) {
        if (!EndsWord(t[i])) return true;
        return t[i] == '.' && i > 0 && i + 1 < text_len && !EndsWord(t[i - 1]) && !EndsWord(t[i + 1]);
    };
    int p = pos;
    // On a separator, punctuation or the text's end: the word before it.
    while (p > 0 && (p == text_len || !in_word(p))) --p;
    if (!in_word(p)) return false;
    int word_start = p, word_end = p + 1;
    while (word_start > 0 && in_word(word_start - 1)) --word_start;
    while (word_end < text_len && in_word(word_end)) ++word_end;
    if (word_start > word_end) frame::AssertFailed("word_start <= word_end", __FILE__, __LINE__);
    *start = word_start;
    *length = word_end - word_start;
    return true;
}

void SpeakWord() {
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return;
    int start = 0, length = 0;
    if (!GetWordBounds(ed->m_pText, ed->m_iTextLen, ed->m_iCaretLoc, &start, &length)) return;
    // The word is spoken as a word of its own: a blank ends it.
    if (device::OutputToSpeech(ed->m_pText + start, length) == 0) speech::SpeakChar(' ');
    speech::SpeechFlush(1);
}

}  // namespace language
