// Reads the card version once at start: the version text from the first line of
// "\Storage Card\cardversion" and the language id from the code that begins its second line.
#include "version.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/crt.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace apps {

CardVersionRecord CardVersion;

namespace {

constexpr const char* kCardVersionPath = "\\Storage Card\\cardversion";
// The file holds two short lines; a file larger than this is refused whole.
constexpr int64_t kCardVersionMax = 64 * 1024;

// The card's language codes in the order they are compared.
struct CardLanguage {
    const char* code;
    uint32_t langid;
};
constexpr CardLanguage kCardLanguages[] = {
    {"AEN", 1033},    // English, United States
    {"BEN", 2057},    // English, United Kingdom
    {"AUE", 3081},    // English, Australia
    {"CEN", 4105},    // English, Canada
    {"CFR", 3084},    // French, Canada
    {"EFR", 1036},    // French, France
    {"GER", 1031},    // German, Germany
    {"ASP", 2058},    // Spanish, Mexico
    {"SPA", 10250},   // Spanish, Peru
};

}  // namespace

void CardVersionRecord::Clear() {
    memset(version, 0, sizeof version);
    langid = CARD_LANGID_DEFAULT;
}

CardVersionRecord& CardVersionRecord::operator=(const std::string& text) {
    memset(version, 0, sizeof version);
    memcpy(version, text.data(), std::min(text.size(), sizeof version - 1));
    return *this;
}

uint32_t CardLanguageId(const char* code) {
    if (!code || strnlen(code, 3) < 3) return CARD_LANGID_DEFAULT;
    for (const CardLanguage& l : kCardLanguages)
        if (frame::strnicmp(code, l.code, 3) == 0) return l.langid;
    return CARD_LANGID_DEFAULT;
}

void ParseCardVersion(CardVersionRecord& record, const char* data, size_t size) {
    record.Clear();
    // A zero-filled copy one byte longer than the file: the text always ends.
    std::vector<char> buf(size + 1, 0);
    if (size) memcpy(buf.data(), data, size);
    char* text = buf.data();
    char* end = text + size;
    // The first line ends at the first CR, or when there is none at the first LF.
    char* eol = static_cast<char*>(memchr(text, '\r', size));
    if (!eol) eol = static_cast<char*>(memchr(text, '\n', size));
    char code[4] = {};
    if (eol) {
        const bool crlf = *eol == '\r' && eol + 1 < end && eol[1] == '\n';
        *eol = 0;
        const char* second = eol + (crlf ? 2 : 1);
        // Three characters of the rest make the code; a zero byte among them ends it early.
        if (end - second >= 3) memcpy(code, second, 3);
    }
    // The text up to the first zero byte (the line end, or a zero inside a binary file).
    record.version[0] = 0;
    strncpy(record.version, text, CARD_VERSION_SIZE - 1);
    record.version[CARD_VERSION_SIZE - 1] = 0;
    record.langid = CardLanguageId(code);
}

void ReadCardVersion() {
    CardVersion.Clear();
    plat::File f;
    if (f.open(kCardVersionPath, plat::kFileRead, plat::Disposition::OpenExisting)) {
        const int64_t size = f.size();
        std::vector<char> data;
        if (size > kCardVersionMax) {
            // Not a version file: nothing of it is taken.
            plat::trace("cardversion", "error %lld bytes", static_cast<long long>(size));
        } else if (size > 0) {
            data.resize(static_cast<size_t>(size));
            const int64_t n = f.read(data.data(), data.size());
            data.resize(n > 0 ? static_cast<size_t>(n) : 0);
        }
        f.close();
        ParseCardVersion(CardVersion, data.data(), data.size());
    }
    plat::trace("cardversion", "\"%s\" langid %u", plat::trace_quoted(CardVersion.version, {.latin1 = true}).c_str(), static_cast<unsigned>(CardVersion.langid));
}

}  // namespace apps
