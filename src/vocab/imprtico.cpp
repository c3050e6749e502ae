// Icon import: decoding, fitting and rotating pictures to the icon size, naming them, writing
// them as PNG icon files with the import list, and drawing icons whose file is a picture.
#include "imprtico.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/Settings.h"
#include "iconcats.h"
#include "icon.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicFilter.h"
#include "image/PicImageEncoder.h"
#include "image/PicOutput.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "platform/gdi.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

namespace {

// While this is null, Tell shows its text in a message box; SetImportNoticeSink replaces that with
// a callback for as long as it stays set.
void (*g_notice_sink)(const char* text) = nullptr;

// Shows a filled-in message (or hands it to the notice sink of a tool without a screen); the
// text is also traced so a headless run shows why an import stopped.
void Tell(const char* text) {
    // The text goes through "%s" because it can hold a file name, and a percent sign in it must
    // not be read as a format.
    plat::trace("import", "%s", text);
    if (g_notice_sink) g_notice_sink(text);
    else ui::message_box(ui::MB_OK, text);
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The test for zero is needed because strchr also finds the terminator of its string, so a zero
// byte would otherwise count as a name character.
bool IsNameChar(unsigned char c) {
    return IsAsciiLetter(c) || IsDigit(c) || (c != 0 && std::strchr(kIconNameChars, c) != nullptr);
}
char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

// The file name of a device or host path: after the last '\' or '/'.
const char* BaseName(const char* path) {
    // The result points into the argument and lives no longer than it. A path without a separator
    // comes back whole, and one that ends in a separator gives an empty string.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// Creates just the last folder of the path, so callers must work from the outermost folder
// inwards.
bool EnsureFolder(const std::string& path) {
    if (plat::get_attributes(path) != plat::kInvalidAttributes) return true;
    return plat::create_directory(path);
}

// The pixel limit of pictures that may be imported, and the message that names it.
void LimitOf(double* megapixels, int* width, int* height) {
    // PrepareImportImage compares areas, so width and height count only as a product: with 3072 x
    // 2048 = 6,291,456 pixels, a picture of 6000 x 1000 passes although it is wider than 3072. The
    // megapixel figure is used in the message alone.
    if (frame::bVgxBoard.load()) {
        *megapixels = 17.2, *width = 5016, *height = 3344;
    } else {
        *megapixels = 6.2, *width = 3072, *height = 2048;
    }
}

void TellOverLimit() {
    double mp;
    int w, h;
    LimitOf(&mp, &w, &h);
    char text[400];
    // The prompt itself is the format string, so its text must take a double and then two ints, in
    // this order.
    std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_MEGAPIXEL_LIMIT), mp, w, h);
    Tell(text);
}

void TellUnreadable(const char* file_name) {
    char text[400];
    std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PICTURE_UNREADABLE), BaseName(file_name));
    Tell(text);
}

// Multiplies the colours of 32-bit pixels by their alpha, or divides them again: pictures are
// resampled premultiplied, so that the colour of transparent pixels does not bleed into the
// edges of what is drawn.
void Premultiply(PicMemImage& picture, bool undo) {
    // Works in place and expects four bytes per pixel with alpha last. Colour 200 at alpha 128
    // becomes (200 * 128 + 127) / 255 = 100, and undoing it gives (100 * 255 + 64) / 128 = 199, so
    // a round trip can lose a step. Undoing caps at 255, since a colour byte larger than its alpha
    // would overflow, and gives 0 where alpha is 0 instead of dividing by it.
    for (int y = 0; y < picture.GetHeight(); ++y) {
        uint8_t* p = picture.GetLine(y);
        for (int x = 0; x < picture.GetWidth(); ++x, p += 4) {
            const int a = p[3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(undo ? (a == 0 ? 0 : std::min(255, (p[c] * 255 + a / 2) / a))
                                                 : (p[c] * a + 127) / 255);
        }
    }
}

// Decodes, fits and rotates a picture into a 32-bit picture of the target size (the target
// width and height exchanged for a quarter turn). The picture keeps its alpha and the
// letter-box around it is transparent, so that the key's colour shows through both. Throws
// the image library's exceptions.
void PrepareImportPicture(const std::string& bytes, bool keep_aspect, int key_size, int rotation, PicMemImage& out) {
    PicDispatchDecoder decoder;
    PicMemImage decoded;
    decoder.DecodeMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), decoded, PicPixelFormat());
    PicMemImage source;
    // Everything below addresses pixels as four bytes, so whatever format the decoder delivered is
    // converted first.
    source.CreateCopy(decoded, PicFormat("A8R8G8B8"));

    IconDims target = IconSizeDims(IconSizeForKey(key_size));
    // Fitting happens before turning, so a quarter turn needs the exchanged field: for 148 x 124
    // the picture is fitted into 124 x 148, and the turn brings it back to 148 x 124.
    if (rotation == IMG_ROTATE_90 || rotation == IMG_ROTATE_270) std::swap(target.width, target.height);
    IconFit fit;
    FitImage(&fit, source.GetWidth(), source.GetHeight(), keep_aspect, target.width, target.height);

    PicMemImage scaled;
    // A picture that already has the fitted size skips the filter, which spares it both resampling
    // and the rounding of the premultiply round trip.
    if (fit.width != source.GetWidth() || fit.height != source.GetHeight()) {
        Premultiply(source, false);
        PicResizeFilter filter(fit.width, fit.height);
        PicMemImage resized;
        filter.Apply(source, resized);
        // The copy fixes the format again, because undoing the premultiplication walks the
        // filter's result as four-byte pixels.
        scaled.CreateCopy(resized, PicFormat("A8R8G8B8"));
        Premultiply(scaled, true);
    } else {
        scaled.CreateCopy(source, PicFormat("A8R8G8B8"));
    }

    // The fitted picture: the scaled picture at its offsets in a transparent field.
    PicMemImage fitted;
    fitted.Create(target.width, target.height, PicFormat("A8R8G8B8"));
    // Zero bytes mean alpha 0, so whatever the picture does not cover stays transparent.
    for (int y = 0; y < target.height; ++y) std::memset(fitted.GetLine(y), 0, static_cast<size_t>(target.width) * 4);
    for (int y = 0; y < fit.height && y + fit.y_offset < target.height; ++y) {
        // Rows and columns are clipped to the field, so the copy cannot run past a line or past
        // the last row.
        const int columns = std::min(fit.width, target.width - fit.x_offset);
        if (columns > 0)
            std::memcpy(fitted.GetLine(y + fit.y_offset) + static_cast<size_t>(fit.x_offset) * 4, scaled.GetLine(y),
                        static_cast<size_t>(columns) * 4);
    }
    // IMG_ROTATE_0 is the highest of the rotation codes and falls outside this range, as does an
    // unknown code; both take the plain copy.
    if (rotation >= IMG_ROTATE_90 && rotation <= IMG_ROTATE_270) {
        PicRotateFilter turn(rotation);
        turn.Apply(fitted, out);
    } else {
        out.CreateCopy(fitted, PicFormat("A8R8G8B8"));
    }
}

// Writes a picture as a PNG icon file (compression level 1) through a temporary file.
bool SaveIconPicture(const PicPixelImage& picture, const char* name) {
    // The keys kept drawn may show the icon the name stood for until now.
    ui::KeyPicturesForget();
    // The encoder writes into this fixed block, so it is sized above the raw four bytes per pixel:
    // a 148 x 124 icon gets 148 * 124 * 5 + 65536 = 157,296 bytes. It must outlive the sink's use
    // of it.
    std::vector<uint8_t> buffer(static_cast<size_t>(picture.GetWidth()) * picture.GetHeight() * 5 + 65536);
    PicOutput sink;
    sink.Open("icon", buffer.data(), static_cast<uint32_t>(buffer.size()));
    PicPNGEncoder encoder;
    encoder.SetCompressionLevel(1);
    // Encoding finishes in memory before any folder or file is touched, so an exception here
    // leaves an existing icon file as it was.
    encoder.Encode(picture, sink);
    const std::string path = IconFilePath(name);
    // "\Storage Card\ICONS\D\OS\DOG1.ZYN": make the folders on the way.
    std::string folder;
    size_t pos = 0;
    // The search starts at index 1 to skip the leading backslash. Each later backslash ends one
    // folder, so parents are made before their children and the file name itself is never made a
    // folder.
    while ((pos = path.find('\\', pos + 1)) != std::string::npos) {
        folder = path.substr(0, pos);
        if (!EnsureFolder(folder)) return false;
    }
    // Only the bytes the encoder produced are written; the rest of the buffer is spare room.
    return plat::write_file_atomic(path, buffer.data(), sink.GetBytesWritten());
}

}  // namespace

// The characters a name may hold after its first one, besides letters and digits. CheckIconName
// also shows this list in its message about a wrong character.
const char kIconNameChars[] = "$\x91^-_{}~!#()";

void SetImportNoticeSink(void (*sink)(const char* text)) { g_notice_sink = sink; }

// State shared by the import calls: AddToImportList raises ImportedIconCount and MergeIconImports
// clears it, while ImportIconFile resets ImportDontAsk and ImportRotation before it asks.
constinit IconImportState iconImport;

// Pixel sizes for the size index that IconSizeForKey returns; an index other than 0 or 1 gives the
// largest icon.
IconDims IconSizeDims(int icon_size) {
    switch (icon_size) {
        case 0: return {53, 44};
        case 1: return {74, 62};
        default: return {148, 124};
    }
}

// Maps a key size to an icon size index, for example key size 5 to index 0 and so 53 x 44, or key
// size 2 to index 2 and so 148 x 124.
int IconSizeForKey(int key_size) {
    switch (key_size) {
        case 1:
        case 3: return 1;
        case 5:
        case 7: return 0;
        default: return 2;
    }
}

// Computes the size and centring offsets of a source of sw x sh in a target of tw x th, and
// returns 1 when the source must be resized. Without keep_aspect the picture is stretched over the
// whole target.
int FitImage(IconFit* fit, int sw, int sh, bool keep_aspect, int tw, int th) {
    int w = tw, h = th;
    // An empty source would lead to a division by zero below, so it simply gets the full target.
    if (sw <= 0 || sh <= 0) {
        *fit = IconFit{0, 0, tw, th};
        return 1;
    }
    if (keep_aspect) {
        w = sw, h = sh;
        const bool shrink = sw > tw || sh > th;
        // Enlarging needs more than 4 pixels of room on both sides. A picture of 146 x 122 in 148
        // x 124 therefore keeps its size and its sharpness, centred at offset 1, 1.
        const bool enlarge = !shrink && sw + 4 < tw && sh + 4 < th;
        if (shrink || enlarge) {
            // The smaller of the two ratios, kept exact by cross-multiplying: the limiting side
            // takes the target's length, the other side is scaled and truncated.
            if (static_cast<int64_t>(tw) * sh <= static_cast<int64_t>(th) * sw) {
                // Example for 640 x 480 in 148 x 124: 148 * 480 = 71040 is not above 124 * 640 =
                // 79360, so the width limits and the height becomes 480 * 148 / 640 = 111.
                w = tw;
                h = static_cast<int>(static_cast<int64_t>(sh) * tw / sw);
            } else {
                h = th;
                w = static_cast<int>(static_cast<int64_t>(sw) * th / sh);
            }
        }
        // Truncation can bring a very thin picture to 0: 2000 x 5 in 148 x 124 gives a height of 5
        // * 148 / 2000 = 0, which is raised to 1.
        w = std::max(1, w), h = std::max(1, h);
    }
    fit->width = w;
    fit->height = h;
    // An odd remainder puts the extra pixel on the right or at the bottom: height 111 in 124
    // leaves 13, so 6 rows above and 7 below.
    fit->x_offset = w < tw ? (tw - w) / 2 : 0;
    fit->y_offset = h < th ? (th - h) / 2 : 0;
    return w != sw || h != sh ? 1 : 0;
}

// Adds a turn to a rotation code and returns the combined code. An angle outside the known codes
// is reported as a failed assertion and leaves the rotation unchanged.
int RotateImageBy(int rotation, int angle) {
    if (angle < IMG_ROTATE_90 || angle > IMG_ROTATE_0) {
        frame::AssertFailed("angleType >= IMG_ROTATE_90 && angleType <= IMG_ROTATE_0", __FILE__, __LINE__);
        return rotation;
    }
    // The codes for 90, 180 and 270 degrees count up from 0, and any other code means no turn.
    // Thus 270 plus 180 gives 450, reduced to 90 degrees, and 90 / 90 - 1 is code 0 again.
    auto degrees = [](int code) { return code >= IMG_ROTATE_90 && code <= IMG_ROTATE_270 ? (code + 1) * 90 : 0; };
    const int sum = (degrees(rotation) + degrees(angle)) % 360;
    return sum == 0 ? IMG_ROTATE_0 : sum / 90 - 1;
}

// Returns the plain vowel for an accented one in Latin-1, keeping its case, and 0 for everything
// else. Callers use the 0 as "not an accented vowel"; Ç (199) and Ñ (209) are among those that
// give it.
char AccentBase(unsigned char c) {
    if (c >= 192 && c <= 197) return 'A';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'I';
    if (c >= 210 && c <= 214) return 'O';
    if (c >= 217 && c <= 220) return 'U';
    if (c >= 224 && c <= 229) return 'a';
    if (c >= 232 && c <= 235) return 'e';
    if (c >= 236 && c <= 239) return 'i';
    if (c >= 242 && c <= 246) return 'o';
    if (c >= 249 && c <= 252) return 'u';
    return 0;
}

// The one place that turns an icon name into a file path, so saving, looking up and drawing agree.
// The name is cut to 8 characters and byte F1 is stored as '~'; its case is kept.
std::string IconFilePath(const char* name) {
    std::string n;
    for (const char* p = name; *p && n.size() < 8; ++p) n += *p == '\xF1' ? '~' : *p;
    if (n.empty()) n = "_";
    // The second character picks the subfolder: DOG1 has 'O', which is below 'T', and goes to
    // D\OS. A name of one character uses 0 and lands in AD, as digits do, while '_' sorts after
    // 'Z' and lands in TZ.
    const char second = n.size() > 1 ? Upper(static_cast<unsigned char>(n[1])) : 0;
    const char* folder = second < 'E' ? "AD" : second < 'I' ? "EH" : second < 'O' ? "IN" : second < 'T' ? "OS" : "TZ";
    return std::string("\\Storage Card\\ICONS\\") + n[0] + "\\" + folder + "\\" + n + ".ZYN";
}

// A name is taken when its icon file exists or when the icon lookup finds it, so an import cannot
// reuse the name of an icon that has no file of its own here.
bool IconNameTaken(const char* name) {
    if (plat::file_exists(IconFilePath(name))) return true;
    int size = 2;
    IconRef ref{};
    return GetIconBitsForDraw(name, &size, &ref, 0) != 0;
}

// Derives a free name of at most 8 characters from a file name and cannot report failure. The
// caller's array must hold 9 bytes.
void MakeIconName(const char* path, char name[9]) {
    // The file name up to its first '.'.
    const char* base = BaseName(path);
    const char* dot = std::strchr(base, '.');
    std::string stem(base, dot ? static_cast<size_t>(dot - base) : std::strlen(base));
    size_t i = 0;
    // Skips ahead to the first character that can start a name. For "_1dog.bmp" that is '1', which
    // gets an 'I' in front because names must begin with a letter, giving I1DOG.
    while (i < stem.size() && !IsAsciiLetter(static_cast<unsigned char>(stem[i])) &&
           !IsDigit(static_cast<unsigned char>(stem[i])) && !AccentBase(static_cast<unsigned char>(stem[i])))
        ++i;
    std::string out;
    if (i < stem.size()) {
        const unsigned char first = static_cast<unsigned char>(stem[i]);
        if (AccentBase(first)) out += AccentBase(first);
        else if (IsAsciiLetter(first)) out += static_cast<char>(first);
        else out += 'I', out += static_cast<char>(first);
        // Only the first character has its accent replaced; later accented letters are not name
        // characters and are dropped.
        for (++i; i < stem.size() && out.size() < 8; ++i)
            if (IsNameChar(static_cast<unsigned char>(stem[i]))) out += stem[i];
    }
    if (out.empty()) out = "ICON";
    if (out.size() > 8) out.resize(8);
    for (char& c : out) c = Upper(static_cast<unsigned char>(c));

    std::string candidate = out;
    if (IconNameTaken(candidate.c_str())) {
        std::string stem_base = out;
        // A single digit after a letter is taken as an earlier counter and replaced, so a taken
        // DOG1 leads to DOG2. In DOG12 the digit follows another digit and stays, so the next try
        // is DOG122.
        if (stem_base.size() >= 2 && IsDigit(static_cast<unsigned char>(stem_base.back())) &&
            IsAsciiLetter(static_cast<unsigned char>(stem_base[stem_base.size() - 2])))
            stem_base.pop_back();
        for (int counter = 2; counter < 100000000; ++counter) {
            const std::string number = std::to_string(counter);
            // The stem gives way to the number to stay within 8 characters: ELEPHANT becomes
            // ELEPHAN2 and later ELEPHA10. The loop's limit keeps the counter to 8 digits.
            candidate = stem_base.substr(0, 8 - std::min<size_t>(8, number.size())) + number;
            if (!IconNameTaken(candidate.c_str())) break;
        }
    }
    std::snprintf(name, 9, "%s", candidate.c_str());
}

// Returns 1 for a name that can be used. Letters of either case pass, but an accented first letter
// does not, so IconImportData replaces it before calling.
int CheckIconName(const char* name) {
    if (!name || !name[0]) {
        Tell(ui::PromptText(ui::PROMPT_ENTER_ICON_NAME));
        return 0;
    }
    if (!IsAsciiLetter(static_cast<unsigned char>(name[0]))) {
        Tell(ui::PromptText(ui::PROMPT_NAME_BEGIN_ALPHA));
        return 0;
    }
    for (int i = 1; i < 8 && name[i]; ++i) {
        if (!IsNameChar(static_cast<unsigned char>(name[i]))) {
            char text[400];
            std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_INVALID_CHAR), name[i], kIconNameChars);
            Tell(text);
            return 0;
        }
    }
    // The loop above looks at the first 8 characters only; a longer name is refused here without a
    // message.
    if (std::strlen(name) > 8) return 0;
    if (IconNameTaken(name)) {
        char text[400];
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ICON_EXISTS), name);
        Tell(text);
        return 0;
    }
    return 1;
}

std::string ImportListTmpPath() { return std::string(kImportList) + ".tmp"; }

// Fills names, which must have room for max_names entries, from lines of the form name, tab,
// category. "DOG1", a tab and a category yield DOG1.
void ParseImportList(const std::string& text, std::string* names, int max_names, int* count) {
    *count = 0;
    size_t pos = 0;
    while (pos < text.size() && *count < max_names) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, std::min<size_t>(end - pos, 255));
        // The next position comes from the real end of the line, so the 255-character cut does not
        // turn the rest of a long line into another name.
        pos = end + 1;
        const size_t cut = line.find_first_of("\t\r");
        if (cut != std::string::npos) line.resize(cut);
        // Skipped lines do not use up one of the max_names places.
        if (line.empty() || line.size() > 8) continue;
        names[(*count)++] = line;
    }
}

namespace {

// A list that cannot be read counts as not holding the name, which is the normal case before the
// first import. Names are compared without regard to case.
bool ListHolds(const std::string& path, const char* name) {
    std::string text;
    if (!plat::read_file(path, &text)) return false;
    constexpr int kMax = 4000;
    std::vector<std::string> names(kMax);
    int count = 0;
    ParseImportList(text, names.data(), kMax, &count);
    for (int i = 0; i < count; ++i)
        if (frame::stricmp(names[static_cast<size_t>(i)].c_str(), name) == 0) return true;
    return false;
}

}  // namespace

// Puts the name in the companion file, not in the import list; MergeIconImports moves it there
// later. Returns 1 also when the name was already present, and 0 when the companion cannot be
// written.
int AddToImportList(const char* name) {
    // A name already listed (or already waiting in the companion) is not added again.
    if (ListHolds(kImportList, name) || ListHolds(ImportListTmpPath(), name)) return 1;
    EnsureFolder("\\Storage Card\\ICONS");
    EnsureFolder("\\Storage Card\\ICONS\\CATS");
    std::string tmp;
    plat::read_file(ImportListTmpPath(), &tmp);
    char line[64];
    std::snprintf(line, sizeof line, "%s\r\n", name);
    tmp += line;
    if (!plat::write_file_atomic(ImportListTmpPath(), tmp)) return 0;
    // Counted only after the companion is written, and not for names that were already listed.
    ++iconImport.ImportedIconCount;
    return 1;
}

// Moves the waiting names into the import list, asking for their categories, and returns how many
// were moved. It returns 0 when there is no companion or the list cannot be written.
int MergeIconImports() {
    std::string waiting_text;
    if (!plat::read_file(ImportListTmpPath(), &waiting_text)) {
        iconImport.ImportedIconCount = 0;
        return 0;
    }
    // The names waiting in the companion, however many this run added: names left by an
    // import that was cut short are merged too.
    constexpr int kMax = 4000;
    std::vector<std::string> names(kMax);
    int count = 0;
    ParseImportList(waiting_text, names.data(), kMax, &count);
    bool one_for_all = true;
    // With a single name, or with NoSequicon set, nothing is asked here and one_for_all stays
    // true.
    if (count > 1 && !frame::Globals.NoSequicon) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ASSIGN_SAME_CATEGORY), count);
        one_for_all = ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES;
    }
    std::string list;
    plat::read_file(kImportList, &list);
    // A last line without its line end would otherwise run together with the first name appended.
    if (!list.empty() && list.back() != '\n') list += "\r\n";
    char category[80] = {};
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        // With 3 names and one category for all, the question comes once, at index 0, and category
        // keeps its value for the others; otherwise it comes for each name. A cancelled choice, or
        // NoSequicon, leaves the category empty, so the line is the name and a bare tab.
        if (!frame::Globals.NoSequicon && (i == 0 || !one_for_all)) {
            char title[ui::MAX_MENU_MSG + 1];
            if (one_for_all && count > 1)
                std::snprintf(title, sizeof title, ui::PromptText(ui::PROMPT_CATEGORY_FOR_ALL), count);
            else
                std::snprintf(title, sizeof title, ui::PromptText(ui::PROMPT_CATEGORY_FOR_ONE), name.c_str());
            if (!ChooseIconFromCats(category, sizeof category, title)) category[0] = 0;
        }
        list += name + "\t" + category + "\r\n";
    }
    EnsureFolder("\\Storage Card\\ICONS");
    EnsureFolder("\\Storage Card\\ICONS\\CATS");
    if (count > 0 && !plat::write_file_atomic(kImportList, list)) {
        // The names stay in the companion for the next merge.
        plat::trace("import", "the import list cannot be written (%s)", plat::file_error_name(plat::file_last_error()));
        return 0;
    }
    // The companion goes only after the list has been written, so a failure in between cannot lose
    // names. With no usable name in it, it is deleted without rewriting the list.
    plat::delete_file(ImportListTmpPath());
    iconImport.ImportedIconCount = 0;
    plat::trace("import", "merged %d", count);
    return count;
}

// Checks the limit and prepares the picture, turning the image library's exceptions into a message
// and a return of 0. The out picture is meant for use only when 1 is returned.
int PrepareImportImage(const std::string& bytes, const char* file_name, bool keep_aspect, int key_size, int rotation,
                       PicMemImage* out) {
    try {
        // The size is checked before decoding: only a picture over the limit gets the
        // megapixel message.
        {
            PicDispatchDecoder probe;
            probe.AttachMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
            const PicImageInfo& info = probe.GetImageInfo();
            double mp;
            int lw, lh;
            LimitOf(&mp, &lw, &lh);
            // The products are formed in 64 bits because the dimensions in a file header can be
            // large enough to overflow an int.
            const bool over = static_cast<int64_t>(info.GetWidth()) * info.GetHeight() > static_cast<int64_t>(lw) * lh;
            probe.ReleaseSource();
            if (over) {
                TellOverLimit();
                return 0;
            }
        }
        PrepareImportPicture(bytes, keep_aspect, key_size, rotation, *out);
        return 1;
    } catch (const PicTextException& e) {
        // The decoder can raise its own limit error even after the check above has passed; the
        // user gets the same megapixel message.
        if (e.GetCode() == PIC_ERR_LIMIT) TellOverLimit();
        else TellUnreadable(file_name);
    } catch (const PicPixelFormat::UnsupportedPixelFormat&) {
        TellUnreadable(file_name);
    }
    return 0;
}

int SaveImportedIcon(const PicPixelImage& picture, const char* name, const char* file_name) {
    try {
        if (!SaveIconPicture(picture, name)) {
            TellUnreadable(file_name);
            return 0;
        }
    } catch (const PicTextException&) {
        TellUnreadable(file_name);
        return 0;
    }
    // The name is listed only once its icon file has been written.
    AddToImportList(name);
    plat::trace("import", "%s %s", name, IconFilePath(name).c_str());
    return 1;
}

// Imports without the import dialog. An empty name is derived from file_name; a given one is
// brought to upper case and must pass CheckIconName. The result waits in the companion list, since
// nothing here calls MergeIconImports.
int IconImportData(const std::string& bytes, const char* file_name, const char* name, int rotate, bool keep_aspect,
                   std::string* made) {
    if (rotate < IMG_ROTATE_90 || rotate > IMG_ROTATE_0) rotate = IMG_ROTATE_0;
    char icon_name[9];
    if (name && name[0]) {
        std::snprintf(icon_name, sizeof icon_name, "%s", name);
        for (char* p = icon_name; *p; ++p) {
            if (p == icon_name && AccentBase(static_cast<unsigned char>(*p))) *p = AccentBase(static_cast<unsigned char>(*p));
            *p = Upper(static_cast<unsigned char>(*p));
        }
        // The length is tested on the caller's name, because icon_name was already cut to 8
        // characters and would hide an overlong one.
        if (std::strlen(name) > 8 || !CheckIconName(icon_name)) return 0;
    } else {
        MakeIconName(file_name, icon_name);
    }
    PicMemImage picture;
    // Key size 2 selects the largest icon, 148 x 124.
    if (!PrepareImportImage(bytes, file_name, keep_aspect, 2, rotate, &picture)) return 0;
    if (!SaveImportedIcon(picture, icon_name, file_name)) return 0;
    if (made) *made = icon_name;
    return 1;
}

// Reads a picture file to import; a file that cannot be read is named in a message.
static bool ReadImportFile(const char* path, std::string* bytes) {
    if (plat::file_exists(path) && plat::read_file(path, bytes)) return true;
    char text[400];
    std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_FILE), BaseName(path));
    Tell(text);
    return false;
}

// The import that asks the user: it proposes a name, lets AskImportIcon prepare the picture, saves
// it and merges the list at once. It returns 0 and saves nothing when AskImportIcon returns 0.
int ImportIconFile(const char* path, const char* name_source, std::string* made) {
    std::string bytes;
    if (!ReadImportFile(path, &bytes)) return 0;
    char name[9];
    MakeIconName(name_source && name_source[0] ? name_source : path, name);
    // These settings outlive a single import, so they are reset before asking; an earlier import's
    // choices would otherwise carry over.
    iconImport.ImportDontAsk = false;
    iconImport.ImportRotation = IMG_ROTATE_0;
    PicMemImage picture;
    if (!AskImportIcon(bytes, path, name, 0, 1, &picture)) return 0;
    if (!SaveImportedIcon(picture, name, path)) return 0;
    MergeIconImports();
    if (made) *made = name;
    return 1;
}

int IconImportFile(const char* path, const char* name, int rotate, bool keep_aspect, std::string* made) {
    std::string bytes;
    if (!ReadImportFile(path, &bytes)) return 0;
    return IconImportData(bytes, path, name, rotate, keep_aspect, made);
}

namespace {

// Moves v to a neighbouring level; levels must ascend. Values outside the table go to its first or
// last entry. Between 0 and 12, 5 goes down and 6 goes up; in an odd gap the upper level wins
// slightly early, so between 12 and 25, 17 gives 12 and 18 gives 25.
int Snap(int v, const int* levels, int n) {
    if (v <= levels[0]) return levels[0];
    for (int i = 0; i + 1 < n; ++i) {
        const int a = levels[i], b = levels[i + 1];
        if (v == a) return a;
        if (v > a && v < b) return v - (b - a) / 2 < a ? a : b;
    }
    return levels[n - 1];
}

}  // namespace

int SnapColorLevel(int v) {
    static const int kLevels[] = {0, 12, 25, 38, 51, 63};
    return Snap(v, kLevels, 6);
}

int SnapColorLevelB(int v) {
    static const int kLevels[] = {0, 4, 8, 12, 17, 21, 25, 29, 34, 38, 42, 46, 51, 55, 59, 63};
    return Snap(v, kLevels, 16);
}

// Uses a subset of the levels of SnapColorLevelB, so results can differ: 10 becomes 12 there but 8
// here, where the next level after 8 is 17.
int SnapColorLevelC(int v) {
    static const int kLevels[] = {0, 4, 8, 17, 21, 29, 34, 42, 46, 55, 63};
    return Snap(v, kLevels, 11);
}

// Writes component indices, 0 for red, 1 for green and 2 for blue. For 0x000A1E14, red is 20,
// green 30 and blue 10, which gives 1, 0, 2. Grey, with all three equal, gives 0, 1, 2.
void ColorComponentOrder(uint32_t rgb, int* first, int* second, int* third) {
    // Colours are 0x00BBGGRR.
    const int red = static_cast<int>(rgb & 0xFF), green = static_cast<int>((rgb >> 8) & 0xFF),
              blue = static_cast<int>((rgb >> 16) & 0xFF);
    if (red < green) {
        *first = 1;
        if (red >= blue) *second = 0, *third = 2;
        else *second = 2, *third = 0;
    } else if (red >= blue) {
        *first = 0;
        if (green < blue) *second = 2, *third = 1;
        else *second = 1, *third = 2;
    } else {
        *first = 2, *second = 0, *third = 1;
    }
}

// ---------------------------------------------------------------- ZY icons as BMP files

int ZyIconToBmp(const char* name) {
    // Converts the icon in place: the same path is read, overwritten with a BMP and finally with
    // the PNG.
    const std::string path = IconFilePath(name);
    std::string zy;
    if (!plat::read_file(path, &zy)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return 0;
    }
    if (zy.empty()) return 0;
    std::vector<uint8_t> bmp_bytes;
    if (!ZyIconToBmp(reinterpret_cast<const uint8_t*>(zy.data()), zy.size(), &bmp_bytes)) return 0;
    const std::string bmp(bmp_bytes.begin(), bmp_bytes.end());
    // The BMP is stored before the PNG is made, so if a later step fails the file keeps the BMP,
    // which is still a picture.
    if (!plat::write_file_atomic(path, bmp)) return 0;
    PicMemImage picture;
    // Key size 1 fits the picture into 74 x 62 with its proportions kept.
    if (!PrepareImportImage(bmp, path.c_str(), true, 1, IMG_ROTATE_0, &picture)) return 0;
    try {
        return SaveIconPicture(picture, name) ? 1 : 0;
    } catch (const PicTextException&) {
        return 0;
    }
}

// Draws a picture file at x, y and returns 1. It returns 0 with nothing drawn when the name is
// empty or the file is missing, cannot be decoded or is larger than 1024 on a side. No message is
// shown, unlike in the import calls.
int LoadIconFile(int x, int y, const char* name, int keytype, int use_colour, uint32_t colour, int cache_slot,
                 plat::DC* dc) {
    if (!name || !name[0]) return 0;
    // A name holding a backslash is a device path (device paths never leave the device root).
    const std::string path = std::strchr(name, '\\') ? std::string(name) : IconFilePath(name);
    std::string bytes;
    if (!plat::file_exists(path) || !plat::read_file(path, &bytes)) return 0;
    PicMemImage picture;
    try {
        PicDispatchDecoder decoder;
        PicMemImage decoded;
        decoder.DecodeMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), decoded, PicPixelFormat());
        picture.CreateCopy(decoded, PicFormat("A8R8G8B8"));
    } catch (const PicTextException&) {
        return 0;
    } catch (const PicPixelFormat::UnsupportedPixelFormat&) {
        return 0;
    }
    const int w = picture.GetWidth(), h = picture.GetHeight();
    // A picture of another size than the three icon sizes is stretched to the key's icon size.
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) return 0;
    // Over the key's colour or white; colours are 0x00BBGGRR.
    const uint32_t back = use_colour ? colour : 0xFFFFFF;
    // The key colour has red in its low byte, while the picture and bitmap rows store blue first,
    // so the parts are split here and matched crosswise in the blend below.
    const int br = static_cast<int>(back & 0xFF), bg = static_cast<int>((back >> 8) & 0xFF),
              bb = static_cast<int>((back >> 16) & 0xFF);
    plat::Bitmap bmp = plat::Bitmap::create(w, h, plat::PixelFormat::Bgrx32);
    if (!bmp.valid()) return 0;
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = picture.GetLine(row);
        uint8_t* d = bmp.row(row);
        for (int col = 0; col < w; ++col, s += 4, d += 4) {
            // Alpha 255 keeps the picture's colour and alpha 0 gives exactly the background. Black
            // at alpha 128 over white gives (255 * 127 + 127) / 255 = 127.
            const int a = s[3];
            d[0] = static_cast<uint8_t>((s[0] * a + bb * (255 - a) + 127) / 255);
            d[1] = static_cast<uint8_t>((s[1] * a + bg * (255 - a) + 127) / 255);
            d[2] = static_cast<uint8_t>((s[2] * a + br * (255 - a) + 127) / 255);
            d[3] = 0;
        }
    }
    const int dest_size = IconSizeForKey(keytype);
    const IconDims target = IconSizeDims(dest_size);
    auto draw = [&](plat::DC& target_dc) {
        if (target.width == w && target.height == h) target_dc.blit(x, y, w, h, bmp, 0, 0);
        else target_dc.stretch_blit(x, y, target.width, target.height, bmp, 0, 0, w, h);
    };
    // Without a device context the icon goes straight to the screen, through a context that exists
    // only for this branch.
    if (dc) {
        draw(*dc);
    } else {
        ui::ScreenDC screen;
        draw(screen.dc());
    }
    // Only the two smaller icon sizes, 53 x 44 and 74 x 62, are cached, and a negative slot turns
    // caching off.
    if (cache_slot >= 0 && dest_size >= 0 && dest_size <= 1) ui::CacheIconBitmap(x, y, cache_slot, dest_size, dc);
    return 1;
}

void DeleteImportedIcons() { DeleteAllImportedIcons(); }

}  // namespace vocab
