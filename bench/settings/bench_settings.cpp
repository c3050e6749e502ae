// Settings benchmark (run by hand): the time to save and to load the settings file of a user
// area with its four sections, one saved copy alone, and the device-wide settings file
// TL.INI, on a device root in a temporary folder on this machine's disk. Every save is the
// program's real save: a temporary file written, synced and renamed into place.
//   bench_settings [ROUNDS]     (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "platform/files.h"
#include "../root.h"

using namespace frame;

namespace {

const char* kPath = "\\Storage Card\\VOC\\SETTINGS.X";
const char* kFile = "\\Storage Card\\VOC\\SETTINGS.1";

void measure(const char* what, int rounds, const std::function<bool()>& op) {
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!op()) {
            fprintf(stderr, "%s failed\n", what);
            exit(1);
        }
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    printf("%-44s min %.3f  median %.3f  p95 %.3f  max %.3f ms   target < 2\n", what, ms.front(), ms[ms.size() / 2],
           ms[ms.size() * 95 / 100], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const std::string root = bench::fresh_device_root("settings");
    if (root.empty()) return 1;
    plat::create_directory("\\Storage Card\\Voc");

    // The largest file the record can give: every hex text at its full length.
    const std::string full(265, '\x7F');
    StatusRecord* records[] = {&status, &SavedSettings[0], &SavedSettings[1], &SavedSettings[2]};
    for (StatusRecord* r : records) {
        for (StringSetting* s : {&r->Udk1, &r->Udk2, &r->Udk3, &r->TextArea}) StringSettingCopy(*s, full.c_str());
        StringSettingSet(r->CrntNotebook, "A notebook with a long name...");
    }
    SettingsSaveAll(kPath);
    std::string bytes;
    plat::read_file(kFile, &bytes);
    printf("settings file: %zu bytes, %d rounds\n", bytes.size(), rounds);

    measure("save: four sections (SettingsSaveAll)", rounds, [] { return SettingsSaveAll(kPath); });
    measure("load: four sections (SettingsLoadAll)", rounds, [] { return SettingsLoadAll(kFile) == 1; });
    measure("save: one saved copy (SettingsSave slot 2)", rounds,
            [] { return SettingsSave(SavedSettings[1], kPath, 2); });
    measure("load: one section (SettingsLoad slot 3)", rounds,
            [] { return SettingsLoad(SavedSettings[2], kFile, 3) == 1; });
    measure("save: TL.INI (SaveGlobals, forced)", rounds, [] { return SaveGlobals(Globals, 1); });
    measure("load: TL.INI (LoadGlobals)", rounds, [] { return LoadGlobals(Globals); });

    std::filesystem::remove_all(root);
    return 0;
}
