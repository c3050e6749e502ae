// A help page as speech: its lines rewritten so that the speech engine says abbreviations
// and marks the way a reader would, joined into one text and spoken with the page number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hshelp.h"
#include "hshelp_internal.h"
#include "speech/speech.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

namespace {

// One rewrite: every occurrence of found (case-sensitive) becomes spoken; with whole set
// only where it stands as a word of its own (no letter or digit on either side). "[EY]" is
// the speech engine's phoneme for the letter A.
struct HelpSpeechRewrite {
    const char* found;
    const char* spoken;
    bool whole;
};
constexpr HelpSpeechRewrite kHelpSpeechRewrites[] = {
    {" A ", " [EY] ", false},
    {"EZ", "E Z", false},
    {".'", "'.", false},
    {".\"", "\".", false},
    {"IRR", "I R R", false},
    {"e.g.", "E G", false},
    {"i.e.", "I E", false},
    {"IR", "I R", true},
    {"ID", "I D", true},
    {"IIGS", "2 GS", false},
    {"PCMCIA", "P C M C I [EY]", false},
    {"ABC", "[EY] B C", false},
    {"ADB", "[EY] D B", false},
    {"AAC", "[EY] [EY] C", false},
    {"VGA", "V G [EY]", false},
    {"MTI", "M T I", false},
    {"...", "", false},
    // Product words and people's names are spoken as they are written.
    {"LED", "L E D", true},
    {" )", ")", false},
    {"( ", "(", false},
    // A sentence's point after a closing parenthesis, as after a closing quote.
    {".)", ").", false},
    {"DOS", "DAWSS", false},
};

bool WordChar(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

void Rewrite(std::string& text, const HelpSpeechRewrite& r) {
    const std::string found = r.found, spoken = r.spoken;
    size_t from = 0;
    for (size_t at; (at = text.find(found, from)) != std::string::npos;) {
        if (r.whole && ((at > 0 && WordChar(text[at - 1])) ||
                        (at + found.size() < text.size() && WordChar(text[at + found.size()])))) {
            from = at + 1;
            continue;
        }
        text.replace(at, found.size(), spoken);
        from = at + spoken.size();
        // A blank that ends the spoken text may begin the next occurrence (" A A ").
        if (!spoken.empty() && spoken.back() == ' ' && found.front() == ' ') --from;
    }
}

// The marks a heading or a contents line loses before its sentence break.
bool SentenceMark(char c) { return c == '\r' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?'; }

void TrimBlanks(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

void SpeakableHelpText(char* line, size_t size) {
    if (!line || size == 0) return;
    std::string text(line, strnlen(line, size - 1));
    for (char& c : text)
        if (c == '/' || c == '-' || c == '#') c = ' ';
    for (const HelpSpeechRewrite& r : kHelpSpeechRewrites) Rewrite(text, r);
    // The text grows (" A " becomes " [EY] "): it is kept within the buffer.
    const size_t n = std::min(text.size(), size - 1);
    memcpy(line, text.data(), n);
    line[n] = 0;
}

const char* HelpSpeechTextOf(int page, int contents) {
    if (!HelpSpeech) return "";
    memset(HelpSpeech, 0, HELP_SPEECH_SIZE);
    std::vector<std::string> texts;
    std::vector<bool> breaks;
    if (contents) {
        HelpContentsPage(page, texts);
        breaks.assign(texts.size(), true);
    } else {
        std::vector<HelpScreenLine> lines;
        HelpPageTextLines(page, lines);
        for (const HelpScreenLine& l : lines) {
            texts.push_back(l.text);
            breaks.push_back(l.heading);
        }
    }
    size_t length = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Room for the longest a line can grow to.
        char buf[HELP_LINE_SIZE * 8];
        snprintf(buf, sizeof buf, "%s", texts[i].c_str());
        SpeakableHelpText(buf, sizeof buf);
        std::string s = buf;
        if (breaks[i]) {
            TrimBlanks(s);
            if (!s.empty() && SentenceMark(s.back())) s.pop_back();
            TrimBlanks(s);
            s += ". ";
        } else {
            s += ' ';
        }
        if (length + s.size() > static_cast<size_t>(HELP_SPEECH_SIZE - 1)) break;
        memcpy(HelpSpeech + length, s.data(), s.size());
        length += s.size();
    }
    HelpSpeech[length] = 0;
    return HelpSpeech;
}

void HelpSpeakPage(int page, int contents) {
    const char* text = HelpSpeechTextOf(page, contents);
    for (const char* p = text; *p; ++p)
        if (speech::SpeakChar(static_cast<unsigned char>(*p)) < 0) break;
    speech::SpeechFlush(1);
    if (contents) return;
    char number[32];
    snprintf(number, sizeof number, ui::PromptText(ui::PROMPT_PAGE_NUMBER), page + 1);
    speech::SpeakString(number);
    speech::SpeechFlush(1);
}

}  // namespace apps
