// The key clipboard: copying, cutting and pasting a key with everything it holds, undoing the
// last cut or paste, the recording copies that travel with them, and the link of an icon
// sequence to a dynamic activity. Logic thread. The context menu is in keyclip_menu.cpp.
#include "keyclip.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "function.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "sequicon.h"
#include "speech/Digspch.h"
#include "ui/Editor.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/seqkeys.h"
#include "vocab/storemode.h"

namespace language {

using frame::status;

KeyClipState KeyClipboard;
constinit ContextMenuState ctxMenu;

namespace {

// The recording copies: slot 1 with the clipboard's and the undo record's type letters.
constexpr uint8_t kCopySlot = 1;
// A paste saves the recording it replaces here first; it becomes the undo record's copy once
// the paste has succeeded, so that a failed paste leaves the undo record as it was.
constexpr uint8_t kStageSlot = 2;
constexpr int kClipLetter = 'C';
constexpr int kUndoLetter = 'U';
// The input the key selection takes: the soft key pad's codes, raw.
constexpr int kSelectFlags = ui::IW_MENU | ui::IW_RAW | ui::IW_UDK1 | ui::IW_UDK2 | ui::IW_UDK3;

std::string CopyPath(int letter) { return device::RspFilePath(&kCopySlot, 1, letter); }

int AreaOf(const KeySource& s) {
    switch (s.kind) {
    case KS_SEQUENCE: return vocab::SEQ_AREA;
    case KS_ACTIVITY:
    case KS_TOOL: return vocab::ACT_AREA;
    case KS_PAGE: return vocab::PAGE_AREA;
    default: return 0;
    }
}

// The type letter of a source's recording; 0 for the kinds that have none.
int LetterOf(const KeySource& s) {
    switch (s.kind) {
    case KS_SEQUENCE: return 'M';
    case KS_ACTIVITY: return 'A';
    case KS_PAGE: return 'P';
    default: return 0;
    }
}

std::string RecordingPath(const KeySource& s) {
    const uint8_t* key = nullptr;
    const int len = KeySourceRecordKey(s, &key);
    const int letter = LetterOf(s);
    return letter && len > 0 ? device::RspFilePath(key, len, letter) : std::string();
}

void TraceChange(const char* what, const KeySource& s) {
    const uint8_t* key = nullptr;
    int len = KeySourceRecordKey(s, &key);
    uint8_t slot = s.key[0];
    if (s.kind == KS_KEY) {
        key = &slot;
        len = 1;
    }
    char hex[2 * sizeof s.key + 1] = {};
    for (int i = 0; i < len; ++i) snprintf(hex + 2 * i, 3, "%02X", key[i]);
    plat::trace("keyclip", "%s %d %s", what, s.kind, hex);
}

void ShowPrompt(int prompt) { ui::PromptBox(ui::MB_OK, prompt); }

// Deletes a recording copy and forgets it.
void DropCopy(KeyClip& clip) {
    if (!clip.rspFile.empty()) plat::delete_file(clip.rspFile);
    clip.rspFile.clear();
}

// Makes the folders of a device path that do not exist yet.
void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 1); at != std::string::npos; at = path.find('\\', at + 1)) {
        plat::create_directory(path.substr(0, at));   // refused when it exists
    }
}

// Copies a recording file; false (the target as it was) when it could not be copied.
bool CopyFile(const std::string& from, const std::string& to) {
    MakeFolders(to);
    const bool ok = plat::copy_file(from, to, false);
    plat::trace("rsp", "copy %s %s %s", from.c_str(), to.c_str(), ok ? "ok" : "failed");
    return ok;
}

// ---------------------------------------------------------------- the common start

bool CommonStart() {
    if (status.VocabMasking) {
        ShowPrompt(ui::PROMPT_TURN_MASKING_OFF_FIRST);
        return false;
    }
    if (ui::IsSystemLocked()) {
        ui::ShowSystemLocked();
        return false;
    }
    if (!frame::IconSequenceMode() && status.CrntPage == vocab::TOOLBOX_PAGE) {
        vocab::GoBackPage();
        if (status.CrntPage == vocab::TOOLBOX_PAGE) {
            device::Rasp();
            return false;
        }
    }
    return true;
}

// Every vocabulary write is preceded by the battery check.
bool BatteryAllowsWrite() {
    if (!device::BatteryLowNoCharger()) return true;
    ShowPrompt(ui::PROMPT_BATTERIES_TOO_LOW_TO_SAVE);
    return false;
}

// Asks the user to select the key (copy and paste with no key given): its code, -1 refused.
int SelectKey(int prompt) {
    uint8_t screen[vocab::SCREEN_STATE_SIZE];
    vocab::SaveScreenState(screen);
    // The icons entered stay: an icon key chosen extends them, as the key's own menu would.
    uint8_t icons[SEQ_MAX_ICONS + 1];
    memcpy(icons, seqState.SeqBuffer, sizeof icons);
    const int icon_count = seqState.SeqLength, icon_state = seqState.SeqState;
    const bool editor_shown = ui::EditorIsVisible();
    if (editor_shown) ui::EditorHide();
    ui::MenuSetMessageText(ui::TXT[prompt]);
    // What can be chosen shows: the page below through see-through locations, hidden keys.
    if (!frame::IconSequenceMode()) {
        uint16_t words[vocab::PAGE_MAP_WORDS];
        vocab::PageMapWords(status.CrntPage, words);
        bool see_through = false;
        for (uint16_t w : words) see_through = see_through || w != 0;
        if (see_through) vocab::DrawPageKeys(0, 1, 0, nullptr, 1);
    } else {
        bool hidden = false;
        for (int k = 0; k < vocab::KEY_SLOTS; ++k) hidden = hidden || int(vocab::keysState.KeyGrid[k].Hidden) != 0;
        if (hidden) vocab::DrawSeqKeys(1, 1);
    }
    int code;
    {
        ui::OutsideMenu outside;
        do {
            code = ui::InputWait(kSelectFlags);
        } while ((code & ui::KEY_RELEASE) && !frame::StopFlag);
    }
    vocab::RestoreScreenState(screen);
    if (frame::IconSequenceMode()) {
        memcpy(seqState.SeqBuffer, icons, sizeof icons);
        seqState.SeqLength = icon_count;
        seqState.SeqState = icon_state;
        SeqUpdateState(0, 1);
    }
    if (editor_shown) ui::EditorShow();
    if ((code == 0 && ui::KeyboardWord != 0) || code >= ui::KEY_MENU || code < 0 || ui::keyDraw.ModalPanelCount > 0) {
        device::Rasp();
        return -1;
    }
    return code;
}

// The icons the sequence of an icon key would be: the current sequence (only the theme icons
// when a new sequence would start) and the key's icon. 0 when it would be too long.
int KeySequence(int key, uint8_t seq[SEQ_MAX_ICONS]) {
    const int icon = vocab::KeyIconAt(key);
    if (icon < 0 || icon >= vocab::KEY_ICONS) return 0;
    int n = 0;
    if (seqState.SeqState == SEQ_NO_MATCH || seqState.SeqState == SEQ_COMPLETE || seqState.SeqState == SEQ_EMPTY) {
        const int32_t themes[4] = {status.ThemeIcon1, status.ThemeIcon2, status.ThemeIcon3, status.ThemeIcon4};
        const int count = std::min<int>(std::max<int>(status.Theme, 0), 4);
        for (int i = 0; i < count; ++i) seq[n++] = static_cast<uint8_t>(themes[i]);
    } else {
        for (int i = 0; i < seqState.SeqLength && i < SEQ_MAX_ICONS; ++i) seq[n++] = seqState.SeqBuffer[i];
    }
    if (n >= SEQ_MAX_ICONS) return 0;
    seq[n++] = static_cast<uint8_t>(icon);
    return n;
}

bool Refuse() {
    device::Rasp();
    return false;
}

// The source of a key, as copy (paste false) or paste (paste true) sees it; false with the error
// buzz for a key that cannot be used.
bool FormSource(int key, bool paste, KeySource* out) {
    KeySource s;
    if (key < 0 || key >= vocab::KEY_SLOTS) return Refuse();
    if (frame::IconSequenceMode()) {
        if (vocab::bIsActRowKey(key)) {
            const int position = key & 15;
            if (vocab::actState.TempActivity < 0 && status.GetActivity) {
                if (!vocab::bIsActTool(position)) return Refuse();
                s.kind = KS_TOOL;
                s.key[0] = vocab::ACT_TOOL_KEY;
                s.key[1] = static_cast<uint8_t>(position);
            } else {
                int a = 0, f = 0;
                vocab::GetActivityRowPos(&a, &f);
                if (a < 0 || a >= vocab::MAX_ACTIVITIES || f < 0 || f >= vocab::MAX_FRAMES) return Refuse();
                s.kind = KS_ACTIVITY;
                s.key[0] = static_cast<uint8_t>(a & 63);
                s.key[1] = static_cast<uint8_t>(a >> 6);
                s.key[2] = static_cast<uint8_t>(f);
                s.key[3] = static_cast<uint8_t>(position);
            }
        } else if (vocab::KeyContentsAt(key)[0]) {
            s.kind = KS_KEY;
            s.key[0] = static_cast<uint8_t>(key);
        } else {
            uint8_t seq[SEQ_MAX_ICONS];
            const int n = KeySequence(key, seq);
            if (n == 0) return Refuse();
            const int found = vocab::DbFindRecord(vocab::SEQ_AREA, seq, n);
            // A sequence that begins longer ones would hide them; one that is stored nowhere
            // and shows no picture of its own is no key to copy.
            if (found < 0 || (found & 1)) return Refuse();
            if (!paste && !(found & 2) && !vocab::keysState.KeyGrid[key].IconFile[0]) return Refuse();
            s.kind = KS_SEQUENCE;
            s.key[0] = static_cast<uint8_t>(n);
            memcpy(s.key + 1, seq, static_cast<size_t>(n));
        }
    } else {
        const int page = vocab::PageForLocation(key);
        if (page < 0 || page >= vocab::MAX_PAGES || (paste && page == vocab::TOOLBOX_PAGE)) return Refuse();
        s.kind = KS_PAGE;
        s.key[0] = static_cast<uint8_t>(page & 63);
        s.key[1] = static_cast<uint8_t>(page >> 6);
        s.key[2] = static_cast<uint8_t>(key);
    }
    *out = s;
    return true;
}

// Reads what a key holds (no recording copy is made). False when it holds nothing.
bool ReadKeyContents(const KeySource& s, KeyClip* out) {
    *out = KeyClip{};
    if (s.kind == KS_KEY) {
        const vocab::KeyRecord& k = vocab::keysState.KeyGrid[s.key[0]];
        out->message = static_cast<const char*>(k.Contents);
        out->length = static_cast<int>(out->message.size());
        snprintf(out->iconName, sizeof out->iconName, "%s", static_cast<const char*>(k.IconFile));
        snprintf(out->label, sizeof out->label, "%s", static_cast<const char*>(k.Label));
        out->colour = k.ColorWord();
        return true;
    }
    const uint8_t* key = nullptr;
    const int len = KeySourceRecordKey(s, &key);
    char* message = nullptr;
    const int got = vocab::DbReadRecord(AreaOf(s), key, len,
                                        {.message = &message, .iconName = out->iconName, .label = out->label,
                                         .recorded = &out->recorded, .colour = &out->colour, .fontDef = out->font,
                                         .markA = &out->markA, .markB = &out->markB});
    if (got >= 0 && message) out->message.assign(message, static_cast<size_t>(got));
    if (message) frame::BufFree(&message);
    if (got < 0) {
        *out = KeyClip{};
        return false;
    }
    out->length = got;
    return true;
}

// A copied sequence without a picture of its own takes the picture of the key of its last
// icon, so that the key it is pasted on shows what the user copied.
void TakeKeyPicture(const KeySource& s, KeyClip& clip) {
    if (s.kind != KS_SEQUENCE || clip.iconName[0]) return;
    const uint8_t* key = nullptr;
    const int len = KeySourceRecordKey(s, &key);
    const int at = len > 0 ? vocab::IconKeyLocation(key[len - 1]) : -1;
    if (at >= 0) snprintf(clip.iconName, sizeof clip.iconName, "%s", static_cast<const char*>(vocab::keysState.KeyGrid[at].IconFile));
}

// Notes the page or activity the message links (the parser's state is kept).
void ScanLinks(KeyClip& clip) {
    const ParserState saved = SaveParserState();
    const char* pos = clip.message.c_str();
    while (*pos) {
        pos = GetNextElement(pos);
        switch (msgParser.CurrentCode) {
        case FN_SET_PAGE:
        case FN_SET_PAGE_TEMPORARY:
        case FN_SET_PAGELET:
        case FN_SET_PAGELET_TEMPORARY:
            clip.pageLink = 1;
            clip.pageName = msgParser.ElementParam;
            break;
        case FN_SET_ACTIVITY:
            clip.activityLink = 1;
            clip.activityName = msgParser.ElementParam;
            break;
        default: break;
        }
    }
    RestoreParserState(saved);
}

// Writes the clip onto a key; the key's record stays as it was when the write fails (the
// database's result: DB_OK, DB_FULL, or 0 for a message too long for a key record).
int WriteKeyContents(const KeySource& s, const KeyClip& clip, bool recorded) {
    if (s.kind == KS_KEY) {
        if (clip.length > vocab::KEY_CONTENTS_MAX) return 0;
        vocab::KeyRecord& k = vocab::keysState.KeyGrid[s.key[0]];
        vocab::KeyContentsSet(s.key[0], clip.length > 0 ? clip.message.c_str() : "");
        vocab::KeyTextCopy(k.IconFile, clip.iconName);
        vocab::KeyTextCopy(k.Label, clip.label);
        vocab::KeyIntSet(k.Color, static_cast<int32_t>(clip.colour & ui::RGB_MASK));
        vocab::KeyIntSet(k.Transparent, (clip.colour & ui::COLOR_FILL) ? 1 : 0);
        vocab::KeyIntSet(k.Hidden, 0);
        vocab::DbDirty[vocab::DIRTY_KEYS] = true;
        vocab::ClearKeyCache();
        return vocab::DB_OK;
    }
    const uint8_t* key = nullptr;
    const int len = KeySourceRecordKey(s, &key);
    const bool has_font = clip.font[0] || clip.font[1] || clip.font[2] || clip.font[3];
    return vocab::DbReplaceRecord(AreaOf(s), key, len,
                                  {.message = clip.message.c_str(), .messageLen = std::max(clip.length, 0),
                                   .iconName = clip.iconName, .label = clip.label, .recorded = recorded ? 1 : 0,
                                   .colour = clip.colour, .fontDef = has_font ? clip.font : nullptr,
                                   .markA = clip.markA, .markB = clip.markB});
}

// Empties a key: its record and its recording.
void DeleteKeyContents(const KeySource& s) {
    if (s.kind == KS_KEY) {
        vocab::KeyContentsSet(s.key[0], "");
        vocab::DbDirty[vocab::DIRTY_KEYS] = true;
        vocab::ClearKeyCache();
        return;
    }
    const uint8_t* key = nullptr;
    const int len = KeySourceRecordKey(s, &key);
    vocab::DbDeleteRecord(AreaOf(s), key, len);
    const std::string rsp = RecordingPath(s);
    if (!rsp.empty()) plat::delete_file(rsp);
}

// Writes a whole clip (record and recording) onto a key, the key kept as it was when either
// cannot be stored; the recording the key had is saved first to keep_old when that is given.
// The failure is shown to the user.
bool StoreOnKey(const KeySource& s, const KeyClip& clip, const KeyClip& before, const std::string& keep_old) {
    const std::string target = RecordingPath(s);
    const bool carries = !clip.rspFile.empty() && !target.empty();
    if (carries && !plat::file_exists(clip.rspFile)) {
        ShowPrompt(ui::PROMPT_CLIPBOARD_RECORDING_MISSING);
        return false;
    }
    const int result = WriteKeyContents(s, clip, carries);
    if (result == 0) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_MESSAGE_TOO_LONG_FOR_KEY), clip.length,
                 vocab::KEY_CONTENTS_MAX);
        ui::message_box(ui::MB_OK, text);
        return false;
    }
    if (result != vocab::DB_OK) {
        ShowPrompt(ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        return false;
    }
    // The record is written; the recordings follow it. Whatever fails here puts the key's
    // record back, so that record and recording always agree.
    const bool had = !target.empty() && plat::file_exists(target);
    bool ok = true;
    if (had && !keep_old.empty()) ok = CopyFile(target, keep_old);
    if (ok && carries) ok = CopyFile(clip.rspFile, target);
    if (!ok) {
        if (before.length >= 0) {
            WriteKeyContents(s, before, had);
        } else {
            DeleteKeyContents(s);
        }
        ShowPrompt(ui::PROMPT_KEY_RECORDING_NOT_COPIED);
        return false;
    }
    if (had && !carries) plat::delete_file(target);
    return true;
}

void Redraw(const KeySource& s) {
    switch (s.kind) {
    case KS_SEQUENCE: SeqUpdateState(0, 1); [[fallthrough]];
    case KS_KEY: vocab::RedrawKeys(0); break;
    case KS_ACTIVITY:
    case KS_TOOL: vocab::DrawActivityRow(0, 0); break;
    case KS_PAGE: {
        const int page = vocab::DbKeyNumber(s.key, 3);
        if (page == status.CrntPage || page == vocab::pageState.TempPage) vocab::RedrawKeys(0);
        break;
    }
    default: break;
    }
}

}  // namespace

int KeySourceRecordKey(const KeySource& s, const uint8_t** key) {
    switch (s.kind) {
    case KS_SEQUENCE:
        *key = s.key + 1;
        return std::min<int>(s.key[0], SEQ_MAX_ICONS);
    case KS_ACTIVITY: *key = s.key; return 4;
    case KS_PAGE: *key = s.key; return 3;
    case KS_TOOL: *key = s.key; return 2;
    default: *key = nullptr; return 0;
    }
}

void ResetKeyClipboard() {
    DropCopy(KeyClipboard.clip);
    DropCopy(KeyClipboard.undo);
    KeyClipboard = KeyClipState{};
    ctxMenu.ContextKey = -1;
}

bool UndoApplies() {
    const KeySource& u = KeyClipboard.undoSource;
    const bool comm = frame::IconSequenceMode();
    switch (u.kind) {
    case KS_KEY: return comm && (seqState.SeqLength == 0 || seqState.SeqState == SEQ_EMPTY);
    case KS_SEQUENCE: {
        const int n = u.key[0];
        if (!comm || n < 1 || n - 1 != seqState.SeqLength) return false;
        return memcmp(seqState.SeqBuffer, u.key + 1, static_cast<size_t>(n - 1)) == 0;
    }
    case KS_ACTIVITY: {
        if (!comm || (vocab::actState.TempActivity < 0 && status.GetActivity)) return false;
        int a = 0, f = 0;
        vocab::GetActivityRowPos(&a, &f);
        return a == vocab::DbKeyNumber(u.key, 4) && f == u.key[2];
    }
    case KS_PAGE:
        return !comm && status.CrntPage != vocab::TOOLBOX_PAGE &&
               vocab::PageForLocation(u.key[2]) == vocab::DbKeyNumber(u.key, 3);
    case KS_TOOL: return vocab::actState.TempActivity < 0 && status.GetActivity;
    default: return false;
    }
}

int KeyCopy(int key) {
    if (!CommonStart()) return -1;
    KeyClipState& st = KeyClipboard;
    DropCopy(st.clip);
    st.clip = KeyClip{};
    st.clipSource = KeySource{};
    if (key < 0) key = SelectKey(ui::PROMPT_SELECT_KEY_TO_COPY);
    if (key < 0) return -1;
    KeySource s;
    if (!FormSource(key, false, &s)) return -1;
    KeyClip clip;
    if (!ReadKeyContents(s, &clip)) {
        device::Rasp();
        return -1;
    }
    TakeKeyPicture(s, clip);
    clip.area = vocab::CurrentArea();
    ScanLinks(clip);
    if (clip.recorded) {
        const std::string from = RecordingPath(s);
        if (!from.empty() && plat::file_exists(from)) {
            if (!CopyFile(from, CopyPath(kClipLetter))) {
                ShowPrompt(ui::PROMPT_KEY_RECORDING_NOT_COPIED);
                return -1;
            }
            clip.rspFile = CopyPath(kClipLetter);
        } else {
            // The record says it is recorded, but there is no recording to copy.
            plat::trace("keyclip", "copy without the missing recording %s", from.c_str());
            clip.recorded = 0;
        }
    }
    st.clip = std::move(clip);
    st.clipSource = s;
    TraceChange("copy", s);
    return key;
}

void KeyCut(int key) {
    const int code = KeyCopy(key);
    KeyClipState& st = KeyClipboard;
    if (code < 0 || code >= ui::KEY_MENU || ui::keyDraw.ModalPanelCount > 0 || !BatteryAllowsWrite()) return;
    const KeySource s = st.clipSource;
    // The undo record takes what is cut before anything goes.
    KeyClip undo = st.clip;
    if (!undo.rspFile.empty()) {
        if (!CopyFile(undo.rspFile, CopyPath(kUndoLetter))) {
            ShowPrompt(ui::PROMPT_KEY_RECORDING_NOT_COPIED);
            return;
        }
        undo.rspFile = CopyPath(kUndoLetter);
    }
    if (s.kind == KS_SEQUENCE) {
        const uint8_t* seq = nullptr;
        const int n = KeySourceRecordKey(s, &seq);
        const std::string rsp = RecordingPath(s);
        if ((vocab::DbFindRecord(vocab::SEQ_AREA, seq, n) & 2) || (!rsp.empty() && plat::file_exists(rsp))) {
            char names[ui::MAX_MSGBOX_LEN + 1];
            vocab::SequenceIconNames(seq, n, names, 160);
            strncat(names, ui::PromptText(ui::PROMPT_HAS_BEEN_ERASED), sizeof names - strlen(names) - 1);
            DeleteKeyContents(s);
            ui::message_box(ui::MB_OK, names);
            UnlinkDynamicActivity(seq, n);
        }
    } else {
        DeleteKeyContents(s);
    }
    if (st.undo.rspFile != undo.rspFile) DropCopy(st.undo);
    st.undo = std::move(undo);
    st.undoSource = s;
    st.lastPaste = 0;
    TraceChange("cut", s);
    Redraw(s);
}

void KeyPaste(int key) {
    if (!CommonStart()) return;
    KeyClipState& st = KeyClipboard;
    if (st.clipSource.kind == KS_NONE || !st.clip.holds()) return;
    if (key < 0) key = SelectKey(ui::PROMPT_SELECT_KEY_TO_PASTE);
    if (key < 0) return;
    KeySource s;
    if (!FormSource(key, true, &s) || !BatteryAllowsWrite()) return;
    KeyClip before;
    ReadKeyContents(s, &before);   // length -1 when the key holds nothing
    const std::string staged = device::RspFilePath(&kStageSlot, 1, kUndoLetter);
    plat::delete_file(staged);
    if (!StoreOnKey(s, st.clip, before, staged)) {
        plat::delete_file(staged);
        return;
    }
    // What the key held is the undo record now, with the recording it had.
    DropCopy(st.undo);
    before.rspFile.clear();
    if (plat::file_exists(staged)) {
        if (plat::move_file(staged, CopyPath(kUndoLetter))) before.rspFile = CopyPath(kUndoLetter);
        plat::delete_file(staged);
    }
    before.area = vocab::CurrentArea();
    st.undo = std::move(before);
    st.undoSource = s;
    st.lastPaste = 1;
    TraceChange("paste", s);
    if (s.kind == KS_SEQUENCE) {
        const uint8_t* seq = nullptr;
        const int n = KeySourceRecordKey(s, &seq);
        UnlinkDynamicActivity(seq, n);
    }
    Redraw(s);
    // A link into another user area does not lead where it led there.
    const KeyClip& clip = st.clip;
    if (clip.area != vocab::CurrentArea() && (clip.pageLink || clip.activityLink)) {
        char area[vocab::AREA_NAME_LEN + 1];
        vocab::GetAreaName(clip.area, area);
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text,
                 ui::PromptText(clip.pageLink ? ui::PROMPT_KEY_LINKS_PAGE_IN_AREA : ui::PROMPT_KEY_LINKS_ACTIVITY_IN_AREA),
                 (clip.pageLink ? clip.pageName : clip.activityName).c_str(), area);
        ui::message_box(ui::MB_OK, text);
    }
}

void KeyUndoLast() {
    if (!CommonStart()) return;
    KeyClipState& st = KeyClipboard;
    const KeySource s = st.undoSource;
    if (s.kind == KS_NONE || !BatteryAllowsWrite()) return;
    KeyClip now;
    ReadKeyContents(s, &now);
    if (st.undo.holds()) {
        if (!StoreOnKey(s, st.undo, now, "")) return;
    } else {
        DeleteKeyContents(s);
    }
    TraceChange("undo", s);
    DropCopy(st.undo);
    st.undo = KeyClip{};
    st.undoSource = KeySource{};
    Redraw(s);
}

void UnlinkDynamicActivity(const uint8_t* sequence, int length) {
    // Dynamic activities follow sequences of one to four icons.
    if (!sequence || length < 1 || length >= SEQ_MAX_ICONS) return;
    uint8_t key[1 + SEQ_MAX_ICONS];
    key[0] = '0';
    memcpy(key + 1, sequence, static_cast<size_t>(length));
    char* message = nullptr;
    const int len = vocab::DbReadRecord(vocab::SPELL_AREA, key, length + 1, {.message = &message});
    if (len < 0) {
        if (message) frame::BufFree(&message);
        return;
    }
    // The activity's number: the first byte less 1 is its low six bits, the second (when the
    // link has one) less 1 the rest.
    int activity = -1;
    if (message && len >= 1 && static_cast<uint8_t>(message[0]) >= 1) {
        activity = static_cast<uint8_t>(message[0]) - 1;
        if (len >= 2 && static_cast<uint8_t>(message[1]) >= 1) activity += (static_cast<uint8_t>(message[1]) - 1) * 64;
    }
    if (message) frame::BufFree(&message);
    char name[vocab::ACT_NAME_SIZE] = {};
    if (activity >= 0 && activity < vocab::MAX_ACTIVITIES)
        vocab::ReadActivityHeader(activity, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
    if (!name[0]) snprintf(name, sizeof name, "%d", activity);
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_UNLINK_DYNAMIC_ACTIVITY_Q), name);
    if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) {
        vocab::DbDeleteRecord(vocab::SPELL_AREA, key, length + 1);
        plat::trace("keyclip", "unlink dynamic activity %d", activity);
    }
}

void KeyContextCommand(uint32_t id) {
    KeyClipState& st = KeyClipboard;
    st.lastCommand = id;
    const int key = ctxMenu.ContextKey.exchange(-1);
    // The command came as a keyboard word: it is no key code 0 of the grid.
    ui::KeyboardWord = 0;
    switch (id) {
    case ID_KEY_SETUP: KeySetup(key); break;
    case ID_KEY_CUT: KeyCut(key); break;
    case ID_KEY_COPY: KeyCopy(key); break;
    case ID_KEY_PASTE: KeyPaste(key); break;
    case ID_KEY_UNDO: KeyUndoLast(); break;
    default: break;
    }
}

}  // namespace language
