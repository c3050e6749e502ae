// The import menu: the picture being imported is previewed as a large key over the grid, can
// be turned left or right, renamed, fitted with or without its aspect ratio, skipped, imported,
// taken as a scene instead, or imported with all remaining files without asking.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "image/PicImage.h"
#include "imprtico.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "platform/files.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/vscene.h"

namespace vocab {

namespace {

// Where the preview key sits: centred over the grid's top rows.
constexpr int kPreviewX = (ui::SCREEN_WIDTH - 148) / 2;
constexpr int kPreviewY = 200;

struct AskState {
    const std::string* bytes = nullptr;
    const char* file_name = "";
    char name[9] = {};
    bool keep_aspect = true;
    bool skip = false;
    bool preview_loaded = false;
    PicMemImage* picture = nullptr;
};
AskState g_ask;

void DrawPreview() {
    PicMemImage& p = *g_ask.picture;
    const int w = p.GetWidth(), h = p.GetHeight();
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) return;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) std::memcpy(&pixels[static_cast<size_t>(y) * w * 4], p.GetLine(y), static_cast<size_t>(w) * 4);
    plat::Bitmap bmp = plat::Bitmap::wrap_read_only(pixels.data(), pixels.size(), w, h, plat::PixelFormat::Bgrx32,
                                                    plat::RowOrder::TopDown);
    // The caption: the file's base name in upper case.
    const char* base = g_ask.file_name;
    for (const char* q = g_ask.file_name; *q; ++q)
        if (*q == '\\' || *q == '/') base = q + 1;
    std::string caption(base, std::strcspn(base, "."));
    for (char& c : caption)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    {
        ui::ScreenDC sdc;
        sdc.dc().blit(kPreviewX, kPreviewY, w, h, bmp, 0, 0);
    }
    ui::MenuDrawTextAt(kPreviewX, kPreviewY - 14, 0, 0xFFFFFF, caption.substr(0, 18).c_str(), 1, 2);
    plat::trace("import", "preview %s %dx%d", g_ask.name, w, h);
}

// Prepares the picture with the current rotation and aspect flag when the preview is stale.
void LoadPreview() {
    if (g_ask.preview_loaded) return;
    bool ok;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        ok = PrepareImportImage(*g_ask.bytes, g_ask.file_name, g_ask.keep_aspect, 2, iconImport.ImportRotation, g_ask.picture) != 0;
    }
    if (!ok) {
        g_ask.skip = true;
        ui::MenuEnd();
        return;
    }
    g_ask.preview_loaded = true;
}

void Reload() {
    g_ask.preview_loaded = false;
    LoadPreview();
    if (ui::MenuActive()) ui::MenuRedraw();
}

void RotateOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    iconImport.ImportRotation = RotateImageBy(iconImport.ImportRotation, (key & 15) == 0 ? IMG_ROTATE_270 : IMG_ROTATE_90);
    Reload();
}

void RenameOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    for (;;) {
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%s", g_ask.name);
        int length = 0;
        if (!EditTextBuffer(8, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_NAME), 0, nullptr, 0)) break;
        buffer[8] = 0;
        for (char* p = buffer; *p; ++p) {
            if (p == buffer && AccentBase(static_cast<unsigned char>(*p)))
                *p = static_cast<char>(AccentBase(static_cast<unsigned char>(*p)));
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        }
        if (CheckIconName(buffer)) {
            std::snprintf(g_ask.name, sizeof g_ask.name, "%s", buffer);
            break;
        }
    }
    Reload();
}

void AspectOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValueForOption(AspectOption, ui::PromptText(g_ask.keep_aspect ? ui::PROMPT_YES : ui::PROMPT_NO));
        return;
    }
    const bool keep = action == ui::MENU_INCREASE;
    if (keep == g_ask.keep_aspect) return;
    g_ask.keep_aspect = keep;
    Reload();
}

void CancelOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_ask.skip = true;
    ui::MenuEnd();
}

// OK; its drawing also draws the preview, so every redraw of the menu shows the picture.
void OkOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        LoadPreview();
        if (g_ask.preview_loaded) DrawPreview();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ui::MenuEnd();
}

void SceneOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The picture goes through the scene import's own options menu; the icon menu's state is
    // kept aside meanwhile.
    const AskState saved = g_ask;
    vocabfiles::VSImport(g_ask.file_name, g_ask.file_name);
    g_ask = saved;
    ui::MenuRedraw();
    Reload();
}

void AllOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (iconImport.ImportRotation != IMG_ROTATE_0 &&
        ui::PromptBox(ui::MB_OKCANCEL, ui::PROMPT_ROTATION_FOR_ALL) != ui::MB_ANSWER_OK)
        return;
    iconImport.ImportDontAsk = true;
    ui::MenuEnd();
}

const ui::MenuItem kAskItems[] = {
    {RotateOption, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_ROTATE_LEFT},
    {RotateOption, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_ROTATE_RIGHT},
    {RenameOption, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_RENAME},
    {AspectOption, ui::PROMPT_ASPECT, 2, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {CancelOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    {OkOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {SceneOption, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_AS_SCENE},
    // A key two cells wide: its text is a sentence, too long for one cell in any language.
    {AllOption, -1, 1, ui::KeyAt(3, 7), 8, ui::PROMPT_IMPORT_ALL},
};
const ui::MenuTab kAskMenu = {0, kAskItems};

}  // namespace

int AskImportIcon(const std::string& bytes, const char* file_name, char name[9], int several, int single,
                  PicMemImage* picture) {
    if (iconImport.ImportDontAsk) frame::AssertFailed("bDontAsk == FALSE", __FILE__, __LINE__);
    g_ask = AskState{};
    g_ask.bytes = &bytes;
    g_ask.file_name = file_name;
    g_ask.picture = picture;
    std::snprintf(g_ask.name, sizeof g_ask.name, "%s", name);
    const int count = single ? 6 : several ? 8 : 7;
    ui::MenuRun(&kAskMenu, count, ui::PROMPT_IMPORT_MENU, 1, 1, 0);
    // The picture must be prepared as the menu left it (the menu may end before drawing).
    if (!g_ask.skip) LoadPreview();
    plat::trace("import", "menu %s %s", g_ask.skip ? "skip" : "import", g_ask.name);
    if (g_ask.skip) return 0;
    std::snprintf(name, 9, "%s", g_ask.name);
    return 1;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// The import menu of one chosen file of several (all 8 items), over the image's Tools key picture.
void AuditImportIcon() {
    static const char kPath[] = "\\Storage Card\\System\\ToolsKey.png";
    std::string bytes;
    if (!plat::read_file(kPath, &bytes)) return;
    char name[9] = "TOOLSKEY";
    PicMemImage picture;
    AskImportIcon(bytes, kPath, name, 1, 0, &picture);
}
TOLVERN_MENU_AUDIT(kAskMenu, "", AuditImportIcon);

}  // namespace

}  // namespace vocab
