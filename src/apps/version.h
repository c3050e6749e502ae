// The card version: "\Storage Card\cardversion" names the version of the storage card's
// contents (its first line) and the language edition of the device (a three-letter code at
// the start of its second line).
#pragma once
#include <cstdint>
#include <string>

namespace apps {

inline constexpr int CARD_VERSION_SIZE = 47;       // 46 characters and the terminating zero
inline constexpr uint32_t CARD_LANGID_DEFAULT = 1033;   // English (United States)

// The record read once at start, before the other threads run. The version text is empty
// when the card has no file (the start screen then shows the program's build text).
struct CardVersionRecord {
    char version[CARD_VERSION_SIZE];
    // The Windows language identifier of the card's language code. Kept for the prediction
    // server's dictionary choice, which today goes by the Language setting instead.
    uint32_t langid;

    CardVersionRecord() { Clear(); }
    // Empties the version text and sets the default language id.
    void Clear();
    // Sets the version text, cut to 46 characters.
    CardVersionRecord& operator=(const std::string& text);
    CardVersionRecord& operator=(const char* text) { return *this = std::string(text ? text : ""); }

    bool empty() const { return version[0] == 0; }
    const char* c_str() const { return version; }
    operator std::string() const { return version; }
};
extern CardVersionRecord CardVersion;

// The language id of a card language code (its first three characters, compared without
// regard to case); 1033 for any other code or an empty one.
uint32_t CardLanguageId(const char* code);

// Fills the record from "\Storage Card\cardversion" (the record is cleared first) and traces
// `cardversion "TEXT" langid N`.
void ReadCardVersion();
// The same from the file's bytes (the parsing without the file).
void ParseCardVersion(CardVersionRecord& record, const char* data, size_t size);

}  // namespace apps
