// mtitool: MTI vocabulary files for tests and reviewers, with the program's own reader, writer
// and handler.
//   mtitool dump FILE                               every record decoded, with its checksum state
//   mtitool check FILE                              read as the importer does; exit 1 on any
//                                                   refused record or a record cut off
//   mtitool export --root DIR [--area N] OUT        the export driver without its dialogs
//   mtitool import --root DIR [--area N [--merge]] FILE
//                                                   the import driver without its dialogs
//   mtitool ir export --root DIR --device N OUT     one infrared device's file
//   mtitool ir import --root DIR [--replace N] [--name NAME] FILE
//                                                   loads a device into the first free number
//                                                   (or in place of device N); a name another
//                                                   device has needs --name
//   mtitool contacts export --root DIR OUT          the phone book's file
//   mtitool contacts import --root DIR FILE         replaces the phone book
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "comm/ir.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/mti_ir.h"
#include "platform/trace.h"

using namespace vocabfiles;

namespace {

// Returns 2 so that a caller can end with "return Usage()". Exit code 2 thus marks a wrong command
// line (or a root that OpenCard turns down), while 1 marks a command that ran and failed.
int Usage() {
    fputs("usage: mtitool dump FILE\n"
          "       mtitool check FILE\n"
          "       mtitool export --root DIR [--area N] OUT\n"
          "       mtitool import --root DIR [--area N [--merge]] FILE\n"
          "       mtitool ir export --root DIR --device N OUT\n"
          "       mtitool ir import --root DIR [--replace N] [--name NAME] FILE\n"
          "       mtitool contacts export|import --root DIR FILE\n",
          stderr);
    return 2;
}

// Two upper-case digits per byte with no separator: the bytes 0x0A 0xFF give "0AFF". A count of
// zero or less gives an empty string, because the loop never starts.
std::string Hex(const uint8_t* b, int n) {
    std::string s;
    char two[3];
    for (int i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02X", b[i]);
        s += two;
    }
    return s;
}

// Printable text: Latin-1 as UTF-8, other control bytes as \xHH.
std::string Text(const uint8_t* b, int n) {
    return plat::trace_quoted(std::string_view(reinterpret_cast<const char*>(b), static_cast<size_t>(std::max(n, 0))),
                              {.latin1 = true, .hex_quotes = true});
}

// Makes the file's own folder the device root and returns the file's device path, since the
// readers take paths relative to that root. For /tmp/a/b.mti the root becomes /tmp/a and the
// result is "\b.mti". The root is shared by the whole process, so this has to run before the file
// is opened.
std::string OpenFileRoot(const std::string& file) {
    const std::filesystem::path p = std::filesystem::absolute(file);
    plat::set_device_root(p.parent_path().string());
    return "\\" + plat::utf8_to_latin1(p.filename().string());
}

void PrintRecord(MtiState& state) {
    const MtiRecord& r = state.MtiRec;
    switch (r.letter) {
    // The text is measured with strlen here, so r.data must end in a NUL. The area name below is
    // instead cut at 25 bytes and needs no terminator.
    case 'v': printf("v version %d areas %d words \"%s\"", state.MtiVersion, r.value, Text(r.data, static_cast<int>(strlen(reinterpret_cast<const char*>(r.data)))).c_str()); break;
    case 'V': printf("V version %d", state.MtiVersion); break;
    case 'a':
    case 'A': printf("%c area %d name \"%s\"", r.letter, r.value, Text(r.data, static_cast<int>(strnlen(reinterpret_cast<const char*>(r.data), 25))).c_str()); break;
    case 'N':
        printf("N type %d count %d", r.fileType, r.length);
        // Just these three file types have their data read as a name; for other types it is left
        // unprinted.
        if (r.fileType == FT_ICON || r.fileType == FT_SCENE || r.fileType == FT_NOTEBOOK)
            printf(" name \"%s\"", Text(r.data, static_cast<int>(strlen(reinterpret_cast<const char*>(r.data)))).c_str());
        // Shows at most five code bytes: a codeCount of 7 prints ten hex digits, not fourteen.
        if (r.fileType == FT_RECORDING) printf(" letter %c codes %s", r.rspLetter, Hex(r.codes, r.codeCount > 5 ? 5 : r.codeCount).c_str());
        break;
    case 'n': printf("n chunk %d bytes %d %s", r.chunk, r.length, Hex(r.data, r.length).c_str()); break;
    // r.length is an end position in this record, not a size, so the size is the difference: value
    // 10 and length 25 print as offset 10 length 15.
    case 'x': printf("x offset %d length %d", r.value, r.length - r.value); break;
    case 'm':
    case 'X':
    case 'P':
    case 'd':
    case 'D':
    case 'M': {
        // For these letters r.value is the number of key bytes and r.length the number of data
        // bytes.
        printf("%c key %s length %d", r.letter, Hex(r.key, r.value).c_str(), r.length);
        const uint8_t m = r.key[0];
        // A one-byte key has no second byte and counts as having 0 there. Under MARK_ACT or
        // MARK_PAGE such a key therefore falls in the structured range tested below.
        const uint8_t k1 = r.value > 1 ? r.key[1] : 0;
        bool structured = false, ppred = false;
        // Decides how the data is shown. For 'm' and 'X', a MARK_ACT key is structured, with the
        // ppred bytes, when its second byte is 'H', 'L' or below 64, so 'A' (65) is plain text. A
        // MARK_PAGE key is structured up to and including 64, without ppred. MARK_IR is plain and
        // other marks are structured. The letters P, d, D and M stay plain text whatever the key.
        if (r.letter == 'm' || r.letter == 'X') {
            if (m == MARK_ACT) structured = ppred = k1 == 'H' || k1 == 'L' || k1 < 64;
            else if (m == MARK_PAGE) structured = k1 <= 64;
            else if (m != MARK_IR) structured = true;
        }
        MtiStructured s;
        // The ppred flag must match the key, as it tells the decoder whether to expect those
        // bytes. When decoding fails, the next branch prints the reason from state.MtiRefusal
        // instead of fields from s.
        if (structured && MtiDecodeStructured(state, r.data, r.length, ppred, &s)) {
            printf(" flags %02X", s.flags);
            // The colour is printed when bit 2 of the flags is set: flags 06 show it, flags 04 do
            // not.
            if (s.flags & 2) printf(" colour %08X", s.colour);
            if (s.hasFont) printf(" font %s", Hex(s.font, 4).c_str());
            printf(" label \"%s\" icon \"%s\"", Text(reinterpret_cast<const uint8_t*>(s.label), static_cast<int>(strlen(s.label))).c_str(),
                   Text(reinterpret_cast<const uint8_t*>(s.icon), static_cast<int>(strlen(s.icon))).c_str());
            if (ppred) printf(" ppred %s", Hex(s.ppred, 2).c_str());
            printf(" text \"%s\"", Text(s.text, s.textLen).c_str());
        } else if (structured) {
            printf(" bad structure (%s)", state.MtiRefusal);
        } else {
            printf(" text \"%s\"", Text(r.data, r.length).c_str());
        }
        break;
    }
    default: printf("%c value %d length %d", r.letter, r.value, r.length); break;
    }
}

// Lists the file record by record. A refused record is numbered and reported but does not stop the
// listing or change the exit code, which is 0 whenever the end of data is reached. Check is the
// command that fails on refusals.
int Dump(const std::string& file) {
    const std::string path = OpenFileRoot(file);
    const auto state = std::make_unique<MtiState>();
    MtiState& s = *state;
    if (!MtiOpenRead(s, path)) {
        fprintf(stderr, "mtitool: %s cannot be opened\n", file.c_str());
        return 1;
    }
    // Set before the first read, so the records are read under the same transfer kind that Check
    // passes.
    s.MtiTransferKind = KIND_LOAD;
    int r;
    int number = 0;
    // A negative result ends the loop, 0 is a refused record with its reason in MtiRefusal, and a
    // positive one is an accepted record.
    while ((r = MtiReadRecord(s)) >= 0) {
        printf("%d ", ++number);
        if (r == 0) {
            printf("%c refused: %s\n", s.MtiRec.letter, s.MtiRefusal);
            continue;
        }
        PrintRecord(s);
        printf(" ok\n");
    }
    printf("end %d%s\n", r, r == END_OF_TX ? " (end of data)" : r == MTI_CUT ? " (record cut off)" : "");
    MtiClose(s);
    return r == END_OF_TX ? 0 : 1;
}

// Succeeds when the end of data was reached and nothing was refused. A file with 3 accepted
// records and 1 refused exits with 1 and shows the first problem.
int Check(const std::string& file) {
    const std::string path = OpenFileRoot(file);
    const MtiCheckResult c = MtiCheckFile(path, KIND_LOAD, 0);
    if (c.result == END_OF_TX && c.refused == 0) {
        printf("%s: ok, version %d, %d records\n", file.c_str(), c.version, c.accepted);
        return 0;
    }
    printf("%s: %d records, %d refused, end %d%s%s\n", file.c_str(), c.accepted, c.refused, c.result,
           c.firstProblem.empty() ? "" : "; first: ", c.firstProblem.c_str());
    return 1;
}

// Prepares the process to work on a card folder: device root, folders, globals, then vocabulary
// data. It has one failure, a root that is not an existing folder, which is tested before anything
// is created or changed.
bool OpenCard(const std::string& root, int area) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "mtitool: %s is not a folder\n", root.c_str());
        return false;
    }
    // The root must be set before the calls below, whose device paths are resolved against it. The
    // parent folder is created before VOC inside it.
    plat::set_device_root(std::filesystem::absolute(root).string());
    plat::create_directory("\\Storage Card");
    plat::create_directory("\\Storage Card\\VOC");
    frame::LoadGlobals(frame::Globals);
    // Comes after LoadGlobals, which would otherwise overwrite the choice. Area 0 means none was
    // given and leaves the loaded area in force.
    if (area) frame::GlobalSettingSet(frame::Globals.Area, area, 0);
    vocab::DbInitMemory(1);
    if (!vocab::LoadVocabularyFolder(nullptr, 1)) {
        frame::SettingsReset(frame::status);
        vocab::LoadAreaKeys();
        // Read after the override above, so the data is loaded for the area asked for. The
        // activity index is built last, once the areas it can draw on are loaded.
        const int slot = static_cast<int32_t>(frame::Globals.Area);
        for (int a : {vocab::SEQ_AREA, vocab::SPELL_AREA, vocab::PAGE_AREA, vocab::ACT_AREA, vocab::DICT_AREA,
                      vocab::IR_AREA})
            vocab::DbLoadArea(a, slot);
        vocab::BuildActivityIndex();
    }
    return true;
}

// Writes a device file made in the device root to OUT outside it.
bool MoveOut(const std::string& device_out, const std::filesystem::path& out) {
    // A rename cannot move a file between file systems, so a failed one falls back to copying over
    // OUT and removing the source. The error is cleared first, so what counts is how the copy
    // went.
    std::error_code ec;
    std::filesystem::rename(plat::host_path(device_out), out, ec);
    if (ec) {
        ec.clear();
        std::filesystem::copy_file(plat::host_path(device_out), out, std::filesystem::copy_options::overwrite_existing, ec);
        // Called without ec, so the copy's result is still there for the test below.
        std::filesystem::remove(plat::host_path(device_out));
    }
    if (ec) fprintf(stderr, "mtitool: %s cannot be written\n", out.string().c_str());
    return !ec;
}

// The import routines take device paths, so the host file is first copied into the device root.
// The caller has to delete that copy on each way out after success.
bool CopyIn(const std::string& file, const std::string& device_in) {
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::absolute(file), plat::host_path(device_in),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) fprintf(stderr, "mtitool: %s cannot be read\n", file.c_str());
    return !ec;
}

// Prompt texts are Latin-1 and are converted for output as UTF-8.
std::string PromptUtf8(int prompt) { return plat::latin1_to_utf8(ui::PromptText(prompt)); }

// Writes what the command changed in memory to the card: false when a file could not be
// written (the file before stays; the device's message says so on standard error).
bool SaveCard() {
    if (vocab::SaveAllData(0, 0, 1, 0)) return true;
    fputs("mtitool: not every file could be written\n", stderr);
    return false;
}

// mtitool ir|contacts export|import.
int Transfer(const std::vector<std::string>& args) {
    // main calls this with at least one argument, so args[0] exists. A missing verb becomes an
    // empty string and ends in Usage below.
    const std::string what = args[0], verb = args.size() > 1 ? args[1] : "";
    std::string root, name;
    int device = -1, replace = -1;
    std::vector<std::string> positional;
    // An option that comes last without its value, or an unknown one, lands in positional. "ir
    // export --root D OUT --device" thus has two positional words and gets the usage text.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) root = args[++i];
        else if (args[i] == "--device" && i + 1 < args.size()) device = atoi(args[++i].c_str());
        else if (args[i] == "--replace" && i + 1 < args.size()) replace = atoi(args[++i].c_str());
        else if (args[i] == "--name" && i + 1 < args.size()) name = args[++i];
        else positional.push_back(args[i]);
    }
    if (root.empty() || positional.size() != 1 || (verb != "export" && verb != "import")) return Usage();
    if (!OpenCard(root, 0)) return 2;
    if (verb == "export") {
        const std::string device_out = "\\mtitool-export.mti";
        int r;
        if (what == "ir") {
            if (device < 0) return Usage();
            r = MtiExportIrDeviceToPath(device_out, device);
        } else {
            r = MtiExportContactsToPath(device_out);
        }
        // Results below 1 are failures; 0 from the infrared export means that the device number is
        // not there.
        if (r < 1) {
            fprintf(stderr, "mtitool: export failed (%d)%s\n", r, r == 0 && what == "ir" ? ": no such device" : "");
            return 1;
        }
        if (!MoveOut(device_out, std::filesystem::absolute(positional[0]))) return 1;
        printf("exported %s\n", positional[0].c_str());
        return 0;
    }
    const std::string device_in = "\\mtitool-import.mti";
    if (!CopyIn(positional[0], device_in)) return 1;
    int message;
    if (what == "contacts") {
        message = MtiImportPath(device_in, KIND_CONTACTS, 0);
    } else {
        if (replace >= 0) {
            // A replacement must lie from IR_FIRST_USER_DEVICE up to, but not including,
            // IR_NUMBERS. A negative number counts as no --replace and takes the free-number path.
            if (replace < comm::IR_FIRST_USER_DEVICE || replace >= comm::IR_NUMBERS) {
                fprintf(stderr, "mtitool: %s\n", PromptUtf8(ui::PROMPT_CANT_REPLACE_INTERNAL_DEVICE).c_str());
                plat::delete_file(device_in);
                return 1;
            }
            device = replace;
        } else {
            device = comm::IrFindFreeNumber(comm::IR_KIND_DEVICE);
            // A result below the first user number means that no free one was found. The copied
            // file is deleted here too, as on the other early exits.
            if (device < comm::IR_FIRST_USER_DEVICE) {
                fprintf(stderr, "mtitool: %s\n", PromptUtf8(ui::PROMPT_TOO_MANY_DEVICES).c_str());
                plat::delete_file(device_in);
                return 1;
            }
        }
        // Has to be taken before the load, which overwrites this device number; the restore below
        // depends on it.
        const IrDeviceSnapshot before = MtiSnapshotIrDevice(device);
        message = MtiLoadIrDevicePath(device_in, device);
        char loaded[comm::IR_NAME_MAX + 1] = "";
        comm::IrGetDeviceName(device, loaded);
        // The name is checked after a complete load, because it comes from the file. --name is
        // used just for a clash; without one it is ignored and the file's name stays.
        if (message == ui::PROMPT_TRANSFER_COMPLETE && comm::IrNameInUse(comm::IR_KIND_DEVICE, loaded, device)) {
            // Upper case is applied before the length and clash tests, so they see the name as it
            // will be stored. The cast to unsigned char is needed because toupper is undefined for
            // negative char values, which Latin-1 letters can give.
            for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            const char* problem = nullptr;
            // The tests run from cheapest to the one with an effect: a missing name, then one too
            // long or taken, and the rename itself only when both have passed.
            if (name.empty()) problem = ui::PromptText(ui::PROMPT_DEVICE_NAME_EXISTS);
            else if (name.size() > static_cast<size_t>(comm::IR_NAME_MAX) || comm::IrNameInUse(comm::IR_KIND_DEVICE, name.c_str(), device))
                problem = ui::PromptText(ui::PROMPT_NAME_ALREADY_IN_USE);
            else if (MtiRenameIrDevice(device, name.c_str()) == -2)
                problem = ui::PromptText(ui::PROMPT_NO_MEMORY_TO_RENAME_DEVICE);
            if (problem) {
                // The loaded device does not stay under a name another device has.
                MtiRestoreIrDevice(before);
                plat::delete_file(device_in);
                fprintf(stderr, "mtitool: \"%s\": %s\n", loaded, plat::latin1_to_utf8(problem).c_str());
                // Saves the state after the restore. The result is not needed, as the exit code is
                // 1 already.
                SaveCard();
                return 1;
            }
            // Keeps the printed name in step with the rename. It fits, since longer names were
            // turned down above.
            snprintf(loaded, sizeof loaded, "%s", name.c_str());
        }
        if (message == ui::PROMPT_TRANSFER_COMPLETE) printf("device %d \"%s\"\n", device, loaded);
    }
    plat::delete_file(device_in);
    // Runs whatever the message was, and exit code 0 needs both a complete transfer and a
    // successful save.
    const bool saved = SaveCard();
    printf("%s\n", PromptUtf8(message).c_str());
    return message == ui::PROMPT_TRANSFER_COMPLETE && saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    // Database messages go to standard error, which keeps standard output for the commands' own
    // results.
    vocab::DbMessageSink = [](const char* text) { fprintf(stderr, "mtitool: %s\n", plat::latin1_to_utf8(text).c_str()); };
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string command = args[0];
    // Sent off before the parsing below, which does not know --device, --replace or --name and
    // would count them as positional words.
    if (command == "ir" || command == "contacts") return Transfer(args);
    std::string root;
    int area = 0;
    bool merge = false;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) root = args[++i];
        else if (args[i] == "--area" && i + 1 < args.size()) area = atoi(args[++i].c_str());
        else if (args[i] == "--merge") merge = true;
        else positional.push_back(args[i]);
    }
    // Area 0 stands for no --area, so valid choices are 1 to 6 and 7 gets the usage text. A merge
    // needs a target area, hence the last test.
    if (area < 0 || area > 6 || positional.size() != 1 || (merge && area == 0)) return Usage();
    if (command == "dump") return Dump(positional[0]);
    if (command == "check") return Check(positional[0]);
    // dump and check have returned by now, as they take their root from the file's folder. The
    // commands below need a card.
    if (root.empty()) return Usage();
    if (command == "export") {
        if (!OpenCard(root, area)) return 2;
        const std::filesystem::path out = std::filesystem::absolute(positional[0]);
        const std::filesystem::path host_root = std::filesystem::absolute(root);
        // The output may lie outside the device root: it is written in the root and moved.
        const std::string device_out = "\\mtitool-export.mti";
        const int r = MtiExportToPath(device_out, area, 0);
        if (r < 1) {
            fprintf(stderr, "mtitool: export failed (%d)\n", r);
            return 1;
        }
        std::error_code ec;
        std::filesystem::rename(plat::host_path(device_out), out, ec);
        if (ec) {
            // copy_file resets ec, so the test below sees the copy's outcome and not the failed
            // rename's.
            std::filesystem::copy_file(plat::host_path(device_out), out, std::filesystem::copy_options::overwrite_existing, ec);
            std::filesystem::remove(plat::host_path(device_out));
        }
        if (ec) {
            fprintf(stderr, "mtitool: %s cannot be written\n", out.string().c_str());
            return 1;
        }
        // A failed save gives exit code 1 although OUT has been written by then.
        if (!SaveCard()) return 1;
        printf("exported %s\n", out.string().c_str());
        return 0;
    }
    if (command == "import") {
        const std::filesystem::path in = std::filesystem::absolute(positional[0]);
        if (!OpenCard(root, area)) return 2;
        const std::string device_in = "\\mtitool-import.mti";
        std::error_code ec;
        std::filesystem::copy_file(in, plat::host_path(device_in), std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            fprintf(stderr, "mtitool: %s cannot be read\n", positional[0].c_str());
            return 1;
        }
        int refused = 0;
        // merge implies a nonzero area, as checked above. The count of refused records comes back
        // through the last argument for the message below.
        const int message = MtiImportPath(device_in, merge ? KIND_MERGE_AREA : KIND_LOAD, area, nullptr, &refused);
        // Passing ec keeps a failed removal from throwing, so the save still takes place.
        std::filesystem::remove(plat::host_path(device_in), ec);
        const bool saved = SaveCard();
        char text[400];
        // The prompt itself is the format string, with refused as its one argument. A prompt
        // without a conversion ignores it; one used here must not hold more than a single int
        // conversion. Text beyond 399 bytes is cut.
        snprintf(text, sizeof text, ui::PromptText(message), refused);
        printf("%s\n", plat::latin1_to_utf8(text).c_str());
        return message == 281 && saved ? 0 : 1;
    }
    // Reached by an unknown command that came with a root; without one it has already ended in the
    // root test above.
    return Usage();
}
