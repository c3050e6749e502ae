// Fuzz target over scene names. The input, split at its first 0 byte: the first part is written
// as the scene-name list file of a screen language (the input's length chooses which) and loaded
// through the lookup, as the drawing and the chooser do; every entry must be 1 to 8 characters
// without control bytes, sorted, and found again by its name in another case. The second part is
// a path whose file name proposes a scene name: the proposal must be 1 to 8 usable characters
// beginning with a letter, and the check of a typed name must accept it (no picture of that name
// exists) and must refuse the second part itself unless it is such a name. Nothing may read or
// write outside a buffer (AddressSanitizer).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "vocabfiles/vscene.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_scenename: %s\n", what);
    abort();
}

void Setup() {
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    fuzz_scratch::ScratchRoot("scenename", {"\\Storage Card", "\\Storage Card\\SCENES", "\\Storage Card\\VOC",
                                            "\\Storage Card\\VOC\\DEFAULT"});
    vocabfiles::SetSceneNoticeSink([](const char*) {});
    vocab::pageState.page_locations = 1;
}

char16_t Flip(char16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
    if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size > 4096) return 0;
    using namespace vocabfiles;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string list_text = input.substr(0, cut);
    const std::string path = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    const int language = static_cast<int>(size % 6);
    ui::CurrentScreenLanguage = language;
    Check(plat::write_file_atomic(SceneNameListPath(language), list_text.data(), list_text.size()), "list written");
    SceneNameListInit(SceneNames);
    SceneOnNoSequenceList("PROBE");
    Check(SceneNames.needs_sort == 0, "the list was loaded");
    for (int i = 0; i < SceneNames.count; ++i) {
        const char16_t* name = SceneNames.names[i].name;
        int length = 0;
        while (length <= SCENE_NAME_LEN && name[length]) {
            Check(name[length] >= 32 && name[length] != 127, "no control bytes in a list name");
            ++length;
        }
        Check(length >= 1 && length <= SCENE_NAME_LEN, "list names of 1 to 8 characters");
        if (i > 0) Check(SceneNameCompare(SceneNames.names[i - 1].name, name) <= 0, "the list is sorted");
        char16_t other[SCENE_NAME_LEN + 1] = {};
        for (int k = 0; k < length; ++k) other[k] = Flip(name[k]);
        Check(SceneNameListContains(SceneNames, other), "a listed name found in another case");
    }

    const std::string proposed = SceneNameFromFile(path.c_str());
    Check(!proposed.empty() && proposed.size() <= SCENE_NAME_LEN, "a proposal of 1 to 8 characters");
    Check(std::isalpha(static_cast<unsigned char>(proposed[0])) || static_cast<unsigned char>(proposed[0]) >= 0xC0,
          "a proposal begins with a letter");
    for (char c : proposed) Check(SceneNameChar(static_cast<unsigned char>(c)), "a proposal of usable characters");
    Check(ValidateSceneName(proposed.c_str()), "the proposal passes the check");
    // A typed name is a text: it ends at a 0 byte.
    const std::string typed = std::string(path.c_str()).substr(0, 64);
    if (ValidateSceneName(typed.c_str())) {
        Check(typed.size() <= SCENE_NAME_LEN, "a checked name fits");
        for (char c : typed) Check(SceneNameChar(static_cast<unsigned char>(c)), "a checked name is usable");
        Check(!ScenePicturePath(typed).empty(), "a checked name has a path");
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
