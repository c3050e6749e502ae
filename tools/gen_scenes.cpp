// gen_scenes: the default scene pictures of the device image from data/scenes.tsv.
//   gen_scenes TABLE SOURCE_FOLDER IMAGE_DIR
// Each row names a scene and a picture of the source folder (Debian's tuxpaint-data); the
// picture is laid on white where it is transparent and imported with the program's own import
// (fitted into 800 x 454 keeping its aspect, JPEG quality 80) as "\Storage Card\SCENES\NAME.ZYN"
// of the image. The scenes marked for the icon-sequence list are written to the list file of
// every language code. A bad or repeated name, a missing picture or a licence outside the
// accepted ones stops the generator with a message and status 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicImage.h"
#include "platform/files.h"
#include "vocab/page.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

namespace {

struct SceneRow {
    int line = 0;
    std::string name, file, licence;
    bool seqlist = false;
};

[[noreturn]] void Die(const std::string& text) {
    fprintf(stderr, "gen_scenes: %s\n", text.c_str());
    exit(1);
}

void TellNotice(const char* text) { fprintf(stderr, "gen_scenes: %s\n", text); }

std::vector<SceneRow> ReadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) Die("cannot read " + path);
    std::vector<SceneRow> rows;
    std::set<std::string> names;
    static const std::set<std::string> kLicences = {"public domain", "CC0", "CC-BY", "CC-BY-SA", "GPL-2+"};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (fields.size() != 4) Die(where + "a row has four fields separated by tabs");
        SceneRow row{number, fields[0], fields[1], fields[2], fields[3] == "yes"};
        if (fields[3] != "yes" && fields[3] != "no") Die(where + "seqlist is yes or no");
        bool usable = !row.name.empty() && row.name.size() <= SCENE_NAME_LEN &&
                      std::isalpha(static_cast<unsigned char>(row.name[0]));
        for (char c : row.name)
            if (!SceneNameChar(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z')) usable = false;
        if (!usable) Die(where + "\"" + row.name + "\" is not a scene name (upper-case letters first, at most 8)");
        if (!names.insert(row.name).second) Die(where + "the name " + row.name + " is given twice");
        if (!kLicences.count(row.licence)) Die(where + "the licence \"" + row.licence + "\" is not one the image takes");
        if (row.file.find("..") != std::string::npos || row.file.empty() || row.file[0] == '/')
            Die(where + "the file is a path inside the source folder");
        rows.push_back(row);
    }
    if (rows.empty()) Die(path + " names no scene");
    return rows;
}

// The picture laid on white, written as a binary PPM the import reads.
void Flatten(const std::string& source, const std::string& out) {
    std::ifstream in(source, std::ios::binary);
    if (!in) Die("missing picture " + source);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PicDispatchDecoder decoder;
    PicMemImage decoded, argb;
    try {
        decoder.DecodeMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), decoded, PicPixelFormat());
        argb.CreateCopy(decoded, PicFormat("A8R8G8B8"));
    } catch (const PicTextException& e) {
        Die("cannot read " + source + ": " + e.GetMessage());
    }
    const int w = argb.GetWidth(), h = argb.GetHeight();
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.reserve(ppm.size() + static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = argb.GetLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const int a = p[3];
            for (int c : {2, 1, 0}) ppm += static_cast<char>((p[c] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    std::ofstream o(out, std::ios::binary);
    o << ppm;
    if (!o) Die("cannot write " + out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: gen_scenes TABLE SOURCE_FOLDER IMAGE_DIR\n", stderr);
        return 2;
    }
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    const std::vector<SceneRow> rows = ReadTable(argv[1]);
    const std::filesystem::path image = std::filesystem::absolute(argv[3]);
    std::filesystem::create_directories(image / "Storage Card" / "SCENES");
    std::filesystem::create_directories(image / "Storage Card" / "VOC" / "DEFAULT");
    const std::filesystem::path staging = image / "Storage Card" / "SCENEGEN.TMP";
    std::filesystem::create_directories(staging);
    plat::set_device_root(image.string());
    vocab::pageState.page_locations = 1;
    SetSceneNoticeSink(TellNotice);
    std::string list;
    for (const SceneRow& row : rows) {
        const std::string staged = row.name + ".ppm";
        Flatten(std::string(argv[2]) + "/" + row.file, (staging / staged).string());
        SceneDeleteFiles(row.name.c_str());   // made again from the table
        std::string made;
        int w = 0, h = 0;
        if (!SceneImportFile(("\\Storage Card\\SCENEGEN.TMP\\" + staged).c_str(), row.name.c_str(), SCENE_ROTATE_0,
                             true, &made, &w, &h))
            Die("the import of " + row.file + " as " + row.name + " failed");
        printf("%s %d x %d from %s (%s)\n", made.c_str(), w, h, row.file.c_str(), row.licence.c_str());
        if (row.seqlist) list += row.name + "\r\n";
    }
    std::filesystem::remove_all(staging);
    for (int language : {0, 1, 2, 3, 4, 5}) {
        const std::string path = SceneNameListPath(language);
        if (!plat::write_file_atomic(path, list.data(), list.size())) Die("cannot write " + path);
    }
    return 0;
}
