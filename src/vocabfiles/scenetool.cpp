// scenetool: visual scenes for tests and reviewers, with the program's own routines.
//   scenetool --root DIR fit W H [--rotate R] [--no-aspect]
//       the size a W x H picture is drawn at (R: 0, 90, 180 or 270 degrees clockwise)
//   scenetool --root DIR thumb NAME
//       makes the scene's thumbnail when it has none; prints its device path and size
//   scenetool --root DIR name PATH
//       the scene name a picture file at PATH (a device path) proposes
//   scenetool --root DIR validate NAME
//       whether NAME may be given to a new scene (the refusal's message otherwise, status 1)
//   scenetool --root DIR [--large-memory] import FILE [--name N] [--rotate R] [--no-aspect]
//       a host picture imported as a scene as the options menu's OK does; prints its name and
//       file (--large-memory: the board with the larger image memory, 16.7 megapixels)
//   scenetool --root DIR [--language L] list
//       the scene pictures as the chooser lists them (L: the screen language's number, for
//       the list of scenes hidden without icon sequences; --no-sequences hides them)
//   scenetool --root DIR [--layout N] header HEX
//       reads a scene record (hex, any length: the page code's 32 bytes, zero-padded) as a page
//       of layout N (default 1) does and prints the scene and the record written back
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

namespace {

int Usage() {
    fputs("usage: scenetool --root DIR fit W H [--rotate R] [--no-aspect]\n"
          "       scenetool --root DIR thumb NAME\n"
          "       scenetool --root DIR name PATH\n"
          "       scenetool --root DIR validate NAME\n"
          "       scenetool --root DIR [--large-memory] import FILE [--name N] [--rotate R] [--no-aspect]\n"
          "       scenetool --root DIR [--language L] [--no-sequences] list\n"
          "       scenetool --root DIR [--layout N] header HEX\n",
          stderr);
    return 2;
}

bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < -1000000000L || v > 1000000000L) return false;
    *out = static_cast<int>(v);
    return true;
}

int Fit(const std::vector<std::string>& args) {
    int w = 0, h = 0, degrees = 0;
    bool keep = true;
    if (args.size() < 2 || !ParseInt(args[0].c_str(), &w) || !ParseInt(args[1].c_str(), &h) || w < 1 || h < 1)
        return Usage();
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--rotate" && i + 1 < args.size() && ParseInt(args[i + 1].c_str(), &degrees))
            ++i;
        else if (args[i] == "--no-aspect")
            keep = false;
        else
            return Usage();
    }
    if (degrees % 90 != 0) {
        fprintf(stderr, "scenetool: a rotation is 0, 90, 180 or 270 degrees\n");
        return 2;
    }
    VisualScene scene;
    const int quarter = ((degrees / 90) % 4 + 4) % 4;
    if (quarter) SceneRotate(scene, quarter - 1);
    int fw = 0, fh = 0;
    SceneFitSize(w, h, keep, scene.rotation, &fw, &fh);
    if (SceneIsRotated(scene) && scene.rotation != SCENE_ROTATE_180) std::swap(fw, fh);
    printf("%d x %d\n", fw, fh);
    return 0;
}

int Thumb(const std::string& name) {
    if (!SceneFileExists(name)) {
        fprintf(stderr, "scenetool: no scene picture %s\n", ScenePicturePath(name).c_str());
        return 1;
    }
    VisualScene scene;
    plat::Bitmap screen = plat::Bitmap::create(SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT, plat::PixelFormat::Rgb565);
    plat::DC dc(screen);
    SceneLoadPicture(scene, 0, 0, name.c_str(), &dc);
    const std::string thumb = SceneThumbnailPath(name);
    if (!plat::file_exists(thumb)) {
        fprintf(stderr, "scenetool: no thumbnail made for %s\n", name.c_str());
        return 1;
    }
    if (!SceneLoadFile(scene, thumb, -1, -1)) return 1;
    printf("%s\n", plat::host_path(thumb).c_str());
    return 0;
}

int Header(const std::string& hex) {
    std::vector<uint8_t> bytes;
    if (hex.size() % 2) return Usage();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const unsigned long v = strtoul(pair.c_str(), &end, 16);
        if (*end) return Usage();
        bytes.push_back(static_cast<uint8_t>(v));
    }
    uint8_t record[SCENE_DEF_SIZE] = {};
    std::memcpy(record, bytes.data(), std::min(bytes.size(), sizeof record));
    VisualScene scene;
    ReadSceneDefHeader(scene, record);
    printf("name \"%s\" top %d left %d bottom %d right %d transparency %d defined %d\n",
           plat::latin1_to_utf8(scene.name).c_str(), scene.top, scene.left, scene.bottom, scene.right,
           scene.transparency, scene.defined);
    uint8_t out[SCENE_DEF_SIZE];
    WriteSceneDefHeader(scene, out);
    for (uint8_t b : out) printf("%02X", b);
    printf("\n");
    return 0;
}

void PrintNotice(const char* text) { fprintf(stderr, "%s\n", plat::latin1_to_utf8(text).c_str()); }

int Import(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    std::string name;
    int degrees = 0;
    bool keep = true;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--name" && i + 1 < args.size())
            name = args[++i];
        else if (args[i] == "--rotate" && i + 1 < args.size() && ParseInt(args[i + 1].c_str(), &degrees))
            ++i;
        else if (args[i] == "--no-aspect")
            keep = false;
        else
            return Usage();
    }
    if (degrees % 90 != 0) {
        fprintf(stderr, "scenetool: a rotation is 0, 90, 180 or 270 degrees\n");
        return 2;
    }
    // The host file is copied into a folder of its own on the device's storage card, where
    // imports read from, and removed afterwards.
    std::string bytes;
    {
        FILE* f = fopen(args[0].c_str(), "rb");
        if (!f) {
            fprintf(stderr, "scenetool: cannot read %s\n", args[0].c_str());
            return 1;
        }
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        fclose(f);
    }
    const std::string base = std::filesystem::path(args[0]).filename().string();
    const std::string folder = "\\Storage Card\\SCENEIMPORT.TMP";
    const std::string staged = folder + "\\" + base;
    plat::create_directory(folder);
    if (!plat::write_file_atomic(staged, bytes.data(), bytes.size())) {
        fprintf(stderr, "scenetool: cannot stage %s\n", base.c_str());
        return 1;
    }
    const int quarter = ((degrees / 90) % 4 + 4) % 4;
    std::string made;
    int width = 0, height = 0;
    const int ok = SceneImportFile(staged.c_str(), name.empty() ? nullptr : name.c_str(),
                                   quarter ? quarter - 1 : SCENE_ROTATE_0, keep, &made, &width, &height);
    plat::delete_file(staged);
    plat::remove_directory(folder);
    if (!ok) return 1;
    printf("%s %d x %d %s\n", plat::latin1_to_utf8(made).c_str(), width, height,
           plat::host_path(ScenePicturePath(made)).c_str());
    return 0;
}

int List(bool no_sequences) {
    std::vector<std::string> names;
    for (const plat::FindEntry& e : plat::find_files(std::string(kSceneFolder) + "*.ZYN")) {
        if (e.is_directory()) continue;
        const std::string name = e.name.substr(0, e.name.find('.'));
        if (name.empty() || name.size() > SCENE_NAME_LEN) continue;
        if (no_sequences && SceneOnNoSequenceList(name.c_str())) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return vocab::ComparePageNames(a.c_str(), b.c_str()) < 0; });
    for (const std::string& n : names) printf("%s\n", plat::latin1_to_utf8(n).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    std::string root;
    int layout = 1, language = 0;
    bool no_sequences = false, large_memory = false;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (a == "--language" && i + 1 < argc && rest.empty()) {
            if (!ParseInt(argv[++i], &language) || language < 0 || language > 5) return Usage();
        } else if (a == "--large-memory" && rest.empty()) {
            large_memory = true;
        } else if (a == "--no-sequences" && rest.empty()) {
            no_sequences = true;
        } else if (a == "--layout" && i + 1 < argc && rest.empty()) {
            if (!ParseInt(argv[++i], &layout) || layout < 1 || layout > 7) return Usage();
        } else
            rest.push_back(a);
    }
    if (root.empty() || rest.empty()) return Usage();
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "scenetool: %s is not a folder\n", root.c_str());
        return 2;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    vocab::pageState.page_locations = layout;
    // The board's image memory sets the largest picture an import takes.
    frame::bVgxBoard = large_memory || plat::reg_key_exists(plat::RegRoot::LocalMachine, "Drivers\\Display\\SMIVGX");
    const std::string command = rest[0];
    const std::vector<std::string> args(rest.begin() + 1, rest.end());
    if (command == "fit") return Fit(args);
    if (command == "thumb" && args.size() == 1) return Thumb(args[0]);
    if (command == "header" && args.size() == 1) return Header(args[0]);
    SetSceneNoticeSink(PrintNotice);
    ui::CurrentScreenLanguage = language;
    if (command == "name" && args.size() == 1) {
        printf("%s\n", plat::latin1_to_utf8(SceneNameFromFile(plat::utf8_to_latin1(args[0]).c_str())).c_str());
        return 0;
    }
    if (command == "validate" && args.size() == 1) {
        if (!ValidateSceneName(plat::utf8_to_latin1(args[0]).c_str())) return 1;
        printf("ok\n");
        return 0;
    }
    if (command == "import") return Import(args);
    if (command == "list" && args.empty()) return List(no_sequences);
    return Usage();
}
