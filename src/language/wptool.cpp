// wptool: the word-prediction dictionary files for tests and reviewers, through the program's
// own dictionary code (docs/tools.md). Words are shown and taken as UTF-8.
//   wptool dump FILE [--lang L]              every word: ORDINAL WORD use=U rec=0|1 hdr=HHHHHHHH ...
//   wptool check FILE [--rec FILE] [--lang L]
//   wptool edit FILE --lang L OP WORD ...    OP add, del, use, promote; prints OP WORD RESULT BYTES
//   wptool predict --root DIR [--lang L] FRAGMENT
//   wptool forms --root DIR [--lang L] WORD
// L is eng, ger, fre, asp or spa; without --lang the language comes from FILE's extension, or
// for a device root from the Language setting of its current user area.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/french.h"
#include "language/german.h"
#include "language/wordpred.h"
#include "language/wpdbase.h"
#include "platform/files.h"

namespace {

using namespace language;

int Usage() {
    fprintf(stderr,
            "usage: wptool dump FILE [--lang L] | check FILE [--rec FILE] [--lang L] |\n"
            "       edit FILE --lang L OP WORD ... | predict --root DIR [--lang L] FRAGMENT |\n"
            "       forms --root DIR [--lang L] WORD   (L: eng ger fre asp spa)\n");
    return 2;
}

int LangOf(const std::string& name) {
    const char* names[] = {"eng", "ger", "fre", "asp", "spa"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 5; ++i)
        if (lower == names[i] || lower == std::string(".") + names[i]) return i;
    return -1;
}

bool ReadHost(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    const std::string b = s.str();
    out->assign(b.begin(), b.end());
    return true;
}

// Why an add was refused, "" when it was done or the word was there already.
const char* AddRefusal(int result) {
    switch (result) {
    case WP_ADD_TOO_LONG: return "longer than a word may be";
    case WP_ADD_TOO_SHORT: return "shorter than a word may be";
    case WP_ADD_NOT_LETTER: return "its first three characters are not all letters of the language";
    case WP_ADD_NO_ROOM: return "the dictionary is full";
    default: return "";
    }
}

void Start(int language) {
    frame::IntSettingSet(frame::status.Language, language);
    WpInitLanguages();
    StartWordPrediction(1, 0);
}

std::string Shown(const char* latin1) { return plat::latin1_to_utf8(latin1); }

// The language's own fields of a word header: English and Spanish the form rule, the stem
// change mode and the capital flag; French the class, the noun plural mode and the adjective
// code; German the class, a noun's plural, umlaut and genitive fields and a verb's
// subjunctive bit.
std::string HeaderFields(int language, uint32_t h) {
    char text[96];
    if (language == 2)
        snprintf(text, sizeof text, " class=%d plural=%d adj=%d", FrClass(h), FrPluralMode(h), FrAdjCode(h));
    else if (language == 1)
        snprintf(text, sizeof text, " class=%d plural=%d umlaut=%d genitive=%d subj=%u", GerClass(h), GerPluralIndex(h),
                 GerUmlautPos(h), GerGenitiveIndex(h), (h >> 5) & 1);
    else
        snprintf(text, sizeof text, " rule=%u mode=%u cap=%u", h & 0xFFF, (h >> 12) & 7, (h >> 15) & 1);
    return text;
}

int Dump(int language) {
    const int total = WpWordCount();
    for (int n = 1; n <= total; ++n) {
        uint32_t h = 0;
        char text[WP_MAX_WORD + 1];
        if (!WpGetWordText(n, &h, text)) return 1;
        printf("%d %s use=%d rec=%d hdr=%08X%s\n", n, Shown(text).c_str(), WpHdrUseCount(h), WpHdrInRecency(h), h,
               HeaderFields(language, h).c_str());
    }
    return 0;
}

// The Language setting of the device root's current user area (the device-wide Area picks
// the settings file); 0 when the root has no settings.
int DeviceLanguage() {
    frame::LoadGlobals(frame::Globals);
    const int area = std::clamp<int>(frame::Globals.Area, 1, 6);
    frame::SettingsLoad(frame::status, "\\Storage Card\\VOC\\SETTINGS." + std::to_string(area), 0);
    const int language = frame::status.Language;
    return language >= 0 && language < WP_LANGUAGES ? language : 0;
}

// Loads a host file into the blocks after the checks: "" or the reason.
std::string Load(int language, const std::string& path, const std::string& rec_path, bool missing_ok) {
    std::vector<uint8_t> dict, rec;
    if (!ReadHost(path, &dict)) return missing_ok ? "" : "cannot read " + path;
    std::string why = WpCheckDictionary(language, dict.data(), dict.size());
    if (!why.empty()) return why;
    if (!rec_path.empty()) {
        if (!ReadHost(rec_path, &rec)) return "cannot read " + rec_path;
        why = WpCheckRecency(language, dict.data(), dict.size(), rec.data(), rec.size());
        if (!why.empty()) return rec_path + ": " + why;
    }
    WpInstall(dict.data(), dict.size(), rec.data(), rec.size());
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string cmd = args[0];
    std::string root, rec, lang_name;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) root = args[++i];
        else if (args[i] == "--rec" && i + 1 < args.size()) rec = args[++i];
        else if (args[i] == "--lang" && i + 1 < args.size()) lang_name = args[++i];
        else positional.push_back(args[i]);
    }
    int language = lang_name.empty() ? -1 : LangOf(lang_name);
    if (!lang_name.empty() && language < 0) return Usage();
    if (cmd == "dump" || cmd == "check" || cmd == "edit") {
        if (positional.empty()) return Usage();
        const std::string file = positional[0];
        if (language < 0) language = LangOf(std::filesystem::path(file).extension().string());
        if (language < 0) return Usage();
        Start(language);
        const bool edit = cmd == "edit";
        const std::string why = Load(language, file, rec, edit);
        if (!why.empty()) {
            printf("%s\n", why.c_str());
            return 1;
        }
        if (cmd == "dump") return Dump(language);
        if (cmd == "check") {
            printf("ok %d words %d bytes\n", WpWordCount(), wpDict.wp_mem_used);
            return 0;
        }
        if (positional.size() % 2 != 1 || lang_name.empty()) return Usage();
        for (size_t i = 1; i + 1 < positional.size(); i += 2) {
            const std::string& op = positional[i];
            const std::string word = plat::utf8_to_latin1(positional[i + 1]);
            int result = 0;
            if (op == "add") {
                result = WpAddWord(word.c_str(), 0);
                // Refused input changes nothing: the file keeps what it held.
                if (const char* why = AddRefusal(result); *why) {
                    fprintf(stderr, "wptool: add %s: %s; %s not changed\n", positional[i + 1].c_str(), why, file.c_str());
                    return 1;
                }
            } else if (op == "del") {
                result = WpDeleteWord(word.c_str());
            } else if (op == "promote") {
                result = WpPromoteWord(word.c_str());
            } else if (op == "use") {
                result = WpFindWord(word.c_str());
                if (result) WpUseWord(result);
            } else {
                return Usage();
            }
            printf("%s %s %d %d\n", op.c_str(), positional[i + 1].c_str(), result, wpDict.wp_mem_used);
        }
        if (!plat::write_host_file_atomic(file, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used))) {
            printf("cannot write %s; the file before stays\n", file.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd == "predict" || cmd == "forms") {
        if (root.empty() || positional.size() != 1) return Usage();
        plat::set_device_root(root);
        Start(language < 0 ? DeviceLanguage() : language);
        if (!LoadPredictionFiles(nullptr)) {
            printf("no dictionary\n");
            return 1;
        }
        const std::string word = plat::utf8_to_latin1(positional[0]);
        if (cmd == "predict") {
            wpState.WpFormCount = 0;
            WpPredictOwn(word.c_str());
            const int n = WpFillList(word.c_str());
            for (int i = 0; i < n; ++i) printf("%s\n", Shown(wpState.PredEntries[i].text).c_str());
            return 0;
        }
        const int ordinal = WpFindWord(word.c_str());
        if (ordinal == 0) {
            printf("not in the dictionary\n");
            return 1;
        }
        const int n = WpWordForms(ordinal);
        for (int i = 0; i < n; ++i) printf("%s\n", Shown(wpState.WpForms[i].text).c_str());
        return 0;
    }
    return Usage();
}
