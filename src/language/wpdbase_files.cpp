// The word-prediction dictionary's life and files: allocating and freeing the blocks, the
// paths of WP_DICT and WP_REC, the checks every byte of a file passes before it is used, and
// reading and writing both files. A refused user dictionary is kept as ".bad" and the default
// files are read in its place; a refused recency file alone is kept aside and the dictionary
// read without it. The person is told of either once. Files are written to a temporary file
// that is renamed into place.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "german.h"
#include "morph.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "wordpred.h"
#include "wordq.h"
#include "wpdbase.h"

namespace language {

namespace {

constexpr const char* kVocFolder = "\\Storage Card\\VOC\\";

int FileLanguage() {
    const int l = frame::status.Language;
    return l >= 0 && l < WP_LANGUAGES ? l : 0;
}

uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Rd32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string Path(int language, const char* folder, const char* name) {
    if (language < 0 || language >= WP_LANGUAGES) return "";
    if (wpDict.lang_def[language].alphabet == nullptr) WpInitLanguages();
    std::string p = kVocFolder;
    if (folder && *folder) {
        p += folder;
        p += '\\';
    }
    p += name;
    p += wpDict.lang_def[language].extension;
    return FRAME_CHECK(p.size() < 260 - 1) ? p : std::string();
}

// Reads a whole file of at most limit bytes: 1 read, 0 missing, -1 unreadable or too large.
int ReadLimited(const std::string& path, size_t limit, std::vector<uint8_t>* out, std::string* why) {
    plat::File f;
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
        if (!plat::file_exists(path)) return 0;
        *why = "unreadable";
        return -1;
    }
    const int64_t size = f.size();
    if (size < 0) {
        *why = "unreadable";
        return -1;
    }
    if (static_cast<uint64_t>(size) > limit) {
        char b[80];
        snprintf(b, sizeof b, "%lld bytes, more than %zu", static_cast<long long>(size), limit);
        *why = b;
        return -1;
    }
    out->resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < out->size()) {
        const int64_t n = f.read(out->data() + got, out->size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != out->size()) {
        *why = "unreadable";
        return -1;
    }
    return 1;
}

// Sets refused user files aside beside their places, under the first of NAME.bad, NAME.bad2 ..
// NAME.bad9 free for all of them, so that a file kept at an earlier refusal (perhaps the only
// copy of the learned words) is not replaced; only when all nine are taken is the last one
// replaced. The name the first file was kept under, "" when it could not be moved.
std::string KeepAsBad(const std::vector<std::string>& paths) {
    constexpr int kKept = 9;
    auto suffix = [](int n) { return n == 1 ? std::string(".bad") : ".bad" + std::to_string(n); };
    int n = 1;
    for (; n < kKept; ++n) {
        bool free = true;
        for (const std::string& p : paths) free = free && !plat::file_exists(p + suffix(n));
        if (free) break;
    }
    std::string kept;
    for (const std::string& p : paths) {
        if (!plat::file_exists(p)) continue;
        const std::string bad = p + suffix(n);
        plat::delete_file(bad);
        const bool moved = plat::move_file(p, bad);
        plat::trace("wp", "kept \"%s\" as \"%s\"%s", plat::trace_quoted(p, {.latin1 = true}).c_str(), plat::trace_quoted(bad, {.latin1 = true}).c_str(), moved ? "" : " failed");
        if (moved && kept.empty() && p == paths.front()) kept = bad;
    }
    return kept;
}

// The refusals of user files the person has not been told of yet (logic thread only).
struct FileNotice {
    int prompt;
    std::string file, kept;
};
std::vector<FileNotice>& Notices() {
    static std::vector<FileNotice> notices;
    return notices;
}

std::string BaseName(const std::string& path) {
    const size_t at = path.find_last_of('\\');
    return at == std::string::npos ? path : path.substr(at + 1);
}

void AddNotice(int prompt, const std::string& file, const std::string& kept) {
    // A few at most: the same card refusing again and again needs no longer list.
    if (Notices().size() < 4) Notices().push_back({prompt, BaseName(file), BaseName(kept.empty() ? file : kept)});
}

}  // namespace

std::string WpDictPath(int language, const char* folder) { return Path(language, folder, "WP_DICT"); }
std::string WpRecPath(int language, const char* folder) { return Path(language, folder, "WP_REC"); }

std::string WpCheckDictionary(int language, const uint8_t* b, size_t size) {
    if (language < 0 || language >= WP_LANGUAGES) return "no such language";
    if (wpDict.lang_def[language].alphabet == nullptr) WpInitLanguages();
    const LangDef& d = wpDict.lang_def[language];
    const bool gf = language == 1 || language == 2;
    const int g3_max_words = gf ? 1023 : 511;
    if (size > static_cast<size_t>(WP_MAX_MEM)) return "larger than the dictionary block";
    // Even a dictionary without words holds its letter groups: an empty file was cut short.
    if (size == 0) return "an empty file";
    char why[160];
    auto fail = [&why](const char* fmt, size_t at, int v) {
        snprintf(why, sizeof why, fmt, at, v);
        return std::string(why);
    };
    size_t at = 0;
    long total = 0;
    for (int letter = 0; letter < d.num_chars; ++letter) {
        if (at + 6 > size) return fail("first-letter group at %zu cut off (%d)", at, letter);
        const uint8_t* g1 = b + at;
        if (g1[0] != d.alphabet[letter]) return fail("first-letter group at %zu has letter %d", at, g1[0]);
        const size_t g1_end = at + Rd16(g1 + 4);
        if (Rd16(g1 + 4) < 6 || g1_end > size) return fail("first-letter group at %zu has size %d", at, Rd16(g1 + 4));
        size_t p = at + 6;
        int words1 = 0, prev2 = -1;
        for (int i = 0; i < g1[1]; ++i) {
            if (p + 6 > g1_end) return fail("second-letter group at %zu cut off (%d)", p, i);
            const uint8_t* g2 = b + p;
            if (WpLetterPlace(language, g2[0]) < 0 || g2[0] <= prev2)
                return fail("second-letter group at %zu has letter %d", p, g2[0]);
            prev2 = g2[0];
            const size_t g2_end = p + Rd16(g2 + 4);
            if (g2[1] == 0 || Rd16(g2 + 4) < 6 || g2_end > g1_end)
                return fail("second-letter group at %zu has size %d", p, Rd16(g2 + 4));
            size_t q = p + 6;
            int words2 = 0, prev3 = -1;
            for (int j = 0; j < g2[1]; ++j) {
                if (q + 4 > g2_end) return fail("third-letter group at %zu cut off (%d)", q, j);
                const uint32_t stored = Rd32(b + q);
                if (!gf && (stored >> 29) != 0) return fail("third-letter group at %zu has spare bits %d", q, 1);
                const uint32_t h = WpG3FromStored(stored, language);
                const int letter3 = static_cast<int>(h & 0xFF), count = static_cast<int>((h >> 8) & 0x3FF),
                          g3_size = static_cast<int>(h >> 18);
                if (WpLetterPlace(language, letter3) < 0 || letter3 <= prev3)
                    return fail("third-letter group at %zu has letter %d", q, letter3);
                prev3 = letter3;
                const size_t g3_end = q + static_cast<size_t>(g3_size);
                if (count == 0 || count > g3_max_words || g3_size < 8 || g3_end > g2_end)
                    return fail("third-letter group at %zu has %d words", q, count);
                size_t r = q + 4;
                const uint8_t* prev_s = nullptr;
                int prev_l = 0;
                for (int k = 0; k < count; ++k) {
                    if (r + 4 > g3_end) return fail("word record at %zu cut off (%d)", r, k);
                    const uint32_t wh = Rd32(b + r);
                    const int sl = gf ? static_cast<int>(wh & 0x1F) : static_cast<int>((wh >> 24) & 0x1F);
                    if (r + 4 + static_cast<size_t>(sl) > g3_end) return fail("word record at %zu has length %d", r, sl);
                    const uint8_t* s = b + r + 4;
                    if (const void* nul = memchr(s, 0, static_cast<size_t>(sl)))
                        return fail("word record at %zu holds a NUL byte at suffix place %d", r,
                                    static_cast<int>(static_cast<const uint8_t*>(nul) - s));
                    if (prev_s) {
                        const int n = prev_l < sl ? prev_l : sl;
                        const int c = memcmp(prev_s, s, static_cast<size_t>(n));
                        if (c > 0 || (c == 0 && prev_l >= sl)) return fail("word record at %zu out of order (%d)", r, k);
                    }
                    prev_s = s;
                    prev_l = sl;
                    r += 4 + static_cast<size_t>(sl);
                }
                if (r != g3_end) return fail("third-letter group at %zu has %d stray bytes", q, static_cast<int>(g3_end - r));
                words2 += count;
                q = g3_end;
            }
            if (q != g2_end) return fail("second-letter group at %zu has %d stray bytes", p, static_cast<int>(g2_end - q));
            if (words2 != Rd16(g2 + 2)) return fail("second-letter group at %zu counts %d words", p, Rd16(g2 + 2));
            words1 += words2;
            p = g2_end;
        }
        if (p != g1_end) return fail("first-letter group at %zu has %d stray bytes", at, static_cast<int>(g1_end - p));
        if (words1 != Rd16(g1 + 2)) return fail("first-letter group at %zu counts %d words", at, Rd16(g1 + 2));
        total += words1;
        at = g1_end;
    }
    if (at + 6 != size) return fail("the terminator is not at %zu (%d)", at, static_cast<int>(size));
    static const uint8_t kEnd[6] = {WP_END_LETTER, 0, 0, 0, 0, 0};
    if (memcmp(b + at, kEnd, 6) != 0) return fail("bad terminator at %zu (letter %d)", at, b[at]);
    if (total > WP_MAX_WORDS) return fail("%zu: %d words, more than 65,535", at, static_cast<int>(total));
    return "";
}

std::string WpCheckRecency(int language, const uint8_t* dict, size_t dict_size, const uint8_t* rec, size_t rec_size) {
    if (rec_size > static_cast<size_t>(TOTAL_RECENCY_LIST_SIZE)) return "larger than the recency block";
    if (rec_size % 2 != 0) return "an odd number of bytes";
    const LangDef& d = wpDict.lang_def[language];
    const bool gf = language == 1 || language == 2;
    // The first letter and the recency flag of every ordinal, walking the dictionary.
    std::vector<uint8_t> letter_of(1, 0), flag_of(1, 0);
    if (dict_size > 0) {
        size_t at = 0;
        for (int letter = 0; letter < d.num_chars; ++letter) {
            const uint8_t* g1 = dict + at;
            size_t p = at + 6;
            for (int i = 0; i < g1[1]; ++i) {
                const uint8_t* g2 = dict + p;
                size_t q = p + 6;
                for (int j = 0; j < g2[1]; ++j) {
                    const uint32_t h = WpG3FromStored(Rd32(dict + q), language);
                    size_t r = q + 4;
                    for (int k = 0; k < static_cast<int>((h >> 8) & 0x3FF); ++k) {
                        const uint32_t wh = Rd32(dict + r);
                        letter_of.push_back(static_cast<uint8_t>(letter));
                        flag_of.push_back(static_cast<uint8_t>(gf ? (wh >> 24) & 1 : (wh >> 29) & 1));
                        r += 4 + (gf ? (wh & 0x1F) : ((wh >> 24) & 0x1F));
                    }
                    q += h >> 18;
                }
                p += Rd16(g2 + 4);
            }
            at += Rd16(g1 + 4);
        }
    }
    const int words = static_cast<int>(letter_of.size()) - 1;
    std::vector<uint8_t> listed(letter_of.size(), 0);
    int slot = 0;
    char why[120];
    for (int letter = 0; letter < d.num_chars; ++letter) {
        for (int i = 0; i < d.recency_sizes[letter]; ++i, ++slot) {
            const size_t at = static_cast<size_t>(slot) * 2;
            const int v = at + 1 < rec_size ? Rd16(rec + at) : 0;
            if (v == 0) continue;
            if (v > words || letter_of[static_cast<size_t>(v)] != letter || listed[static_cast<size_t>(v)]) {
                snprintf(why, sizeof why, "slot %d names word %d", slot, v);
                return why;
            }
            listed[static_cast<size_t>(v)] = 1;
        }
    }
    for (size_t at = static_cast<size_t>(slot) * 2; at + 1 < rec_size; at += 2)
        if (Rd16(rec + at) != 0) {
            snprintf(why, sizeof why, "slot %zu past the lists is not empty", at / 2);
            return why;
        }
    for (int n = 1; n <= words; ++n)
        if (listed[static_cast<size_t>(n)] != flag_of[static_cast<size_t>(n)]) {
            snprintf(why, sizeof why, "word %d is %s its recency list but flagged otherwise", n,
                     listed[static_cast<size_t>(n)] ? "in" : "not in");
            return why;
        }
    return "";
}

void WpInstall(const uint8_t* dict, size_t dict_size, const uint8_t* rec, size_t rec_size) {
    WpResetDictionary();
    if (!wpDict.wp_user_entries || !wpDict.recency_base) return;
    if (dict_size > 0) {
        memcpy(wpDict.wp_user_entries, dict, dict_size);
        memset(wpDict.wp_user_entries + dict_size, 0, static_cast<size_t>(WP_MAX_MEM) - dict_size);
        wpDict.wp_mem_used = static_cast<int32_t>(dict_size);
    }
    for (size_t i = 0; rec && i + 1 < rec_size; i += 2) wpDict.recency_base[i / 2] = Rd16(rec + i);
    wpDict.WpDirty = 0;
}

void StartWordPrediction(int allocate, int start_server) {
    if (wpDict.lang_def[0].alphabet == nullptr) WpInitLanguages();
    if (allocate) {
        WordQServerStart(start_server);
        if (!wpDict.wp_user_entries) {
            wpDict.wp_user_entries = new (std::nothrow) uint8_t[WP_MAX_MEM]();
            wpDict.wp_pointer = wpDict.wp_user_entries;
            wpDict.recency_base = new (std::nothrow) uint16_t[WP_RECENCY_SLOTS]();
        }
        FRAME_CHECK(wpDict.wp_user_entries);
        FRAME_CHECK(wpDict.recency_base);
    }
    if (wpDict.wp_user_entries && wpDict.recency_base) WpResetDictionary();
    // The German rules' word lists go with German prediction.
    if (frame::status.Language == 1) GerLoadLists();
    else GerFreeLists();
}

void StopWordQServer(int stop_server) {
    delete[] wpDict.wp_user_entries;
    delete[] wpDict.recency_base;
    wpDict.wp_user_entries = wpDict.wp_pointer = nullptr;
    wpDict.recency_base = nullptr;
    for (auto& l : wpDict.recency_lists) l = nullptr;
    wpDict.wp_mem_used = 0;
    GerFreeLists();
    WordQServerStop(stop_server);
}

namespace {

// Reads and checks both files of a folder: 1 used, 2 the dictionary used without its refused
// recency file, 0 missing, -1 the dictionary refused (why says which file and what is wrong).
int LoadFolder(const char* folder, std::string* why) {
    const int language = FileLanguage();
    const std::string dict_path = WpDictPath(language, folder), rec_path = WpRecPath(language, folder);
    if (dict_path.empty()) return 0;
    std::vector<uint8_t> dict, rec;
    std::string reason;
    const int got = ReadLimited(dict_path, WP_MAX_MEM, &dict, &reason);
    if (got == 0) return 0;
    if (got > 0) reason = WpCheckDictionary(language, dict.data(), dict.size());
    if (!reason.empty()) {
        *why = "\"" + dict_path + "\": " + reason;
        return -1;
    }
    const int rec_got = ReadLimited(rec_path, TOTAL_RECENCY_LIST_SIZE, &rec, &reason);
    if (rec_got > 0) reason = WpCheckRecency(language, dict.data(), dict.size(), rec.data(), rec.size());
    // A recency file that does not fit the dictionary costs the order of the recent words,
    // never the words themselves.
    const bool rec_refused = rec_got < 0 || !reason.empty();
    if (rec_refused) {
        *why = "\"" + rec_path + "\": " + reason;
        rec.clear();
    }
    WpInstall(dict.data(), dict.size(), rec.data(), rec.size());
    // Without a recency file no word is in a list: the flags say so too.
    if (rec_refused || rec_got == 0 || rec.empty()) {
        for (int n = 1, total = WpWordCount(); n <= total; ++n) {
            uint32_t h = 0;
            char text[WP_MAX_WORD + 1];
            if (WpGetWordText(n, &h, text) && WpHdrInRecency(h)) WpSetWordHeader(n, WpHdrSetInRecency(h, 0));
        }
        wpDict.WpDirty = 0;
    }
    plat::trace("wp", "load \"%s\" words %d bytes %d", plat::trace_quoted(dict_path, {.latin1 = true}).c_str(), WpWordCount(), wpDict.wp_mem_used);
    return rec_refused ? 2 : 1;
}

}  // namespace

int LoadPredictionFiles(const char* folder) {
    if (!wpDict.wp_user_entries || !wpDict.recency_base) {
        plat::trace("wp", "not started: no files read");
        return 0;
    }
    WpResetDictionary();
    std::string why;
    const int got = LoadFolder(folder, &why);
    const bool user = folder == nullptr || *folder == 0;
    const int language = FileLanguage();
    if (got == 2) {
        plat::trace("wp", "refused %s", why.c_str());
        if (user) {
            // The next save writes a recency file that fits the dictionary.
            const std::string rec_path = WpRecPath(language, nullptr);
            AddNotice(ui::PROMPT_RECENT_WORDS_NOT_READ, rec_path, KeepAsBad({rec_path}));
            wpDict.WpDirty = 1;
        }
        return 1;
    }
    if (got > 0) return 1;
    if (got < 0) {
        plat::trace("wp", "refused %s", why.c_str());
        if (user) {
            const std::string dict_path = WpDictPath(language, nullptr);
            AddNotice(ui::PROMPT_LEARNED_WORDS_NOT_READ, dict_path,
                      KeepAsBad({dict_path, WpRecPath(language, nullptr)}));
        }
    } else {
        plat::trace("wp", "no dictionary \"%s\"", plat::trace_quoted(WpDictPath(FileLanguage(), folder), {.latin1 = true}).c_str());
    }
    WpResetDictionary();
    if (!user) return 0;
    // The user's files are missing or were refused: the default ones take their place and
    // are written to the user's folder at the next save.
    if (LoadFolder("DEFAULT", &why) > 0) {
        wpDict.WpDirty = 1;
        return 1;
    }
    WpResetDictionary();
    return 0;
}

std::vector<std::string> WpTakeFileNotices() {
    std::vector<std::string> texts;
    for (const FileNotice& n : Notices()) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::PromptText(n.prompt), n.file.c_str(), n.kept.c_str());
        texts.push_back(text);
    }
    Notices().clear();
    return texts;
}

int WpShowFileNotices() {
    if (Notices().empty() || ui::MenuActive()) return 0;
    const std::vector<std::string> texts = WpTakeFileNotices();
    for (const std::string& text : texts) ui::message_box(ui::MB_OK, text.c_str());
    return static_cast<int>(texts.size());
}

void LoadDefaultPredictionFiles() {
    if (LoadPredictionFiles("DEFAULT")) wpDict.WpDirty = 1;
}

int SavePredictionFiles() {
    if (!wpDict.wp_user_entries || !wpDict.recency_base) {
        // Prediction was never started (the tools) or its blocks are gone: no word is held
        // here, so nothing is to be written and nothing is lost.
        plat::trace("wp", "save: no dictionary held, nothing written");
        return 1;
    }
    if (!FRAME_CHECK(wpDict.wp_user_entries == wpDict.wp_pointer)) return 0;
    const int language = FileLanguage();
    const std::string dict_path = WpDictPath(language, nullptr), rec_path = WpRecPath(language, nullptr);
    if (dict_path.empty()) return 0;
    uint8_t rec[TOTAL_RECENCY_LIST_SIZE];
    for (int i = 0; i < WP_RECENCY_SLOTS; ++i) {
        rec[2 * i] = static_cast<uint8_t>(wpDict.recency_base[i]);
        rec[2 * i + 1] = static_cast<uint8_t>(wpDict.recency_base[i] >> 8);
    }
    const bool ok = plat::write_file_atomic(dict_path, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)) &&
                    plat::write_file_atomic(rec_path, rec, sizeof rec);
    if (!ok) {
        // A full or pulled card: the dictionary stays dirty and the caller reports the save.
        plat::trace("wp", "save failed \"%s\" (%s)", plat::trace_quoted(dict_path, {.latin1 = true}).c_str(), plat::file_error_name(plat::file_last_error()));
        return 0;
    }
    wpDict.WpDirty = 0;
    return 1;
}

}  // namespace language
