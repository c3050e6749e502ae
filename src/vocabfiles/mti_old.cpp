// Old-format MTI files (versions below 350): their records, text codes, old key tables, old
// settings records, page keys, and the links by number rewritten as links by name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "mti.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/mti_internal.h"

namespace vocabfiles {

namespace {

constexpr int kOldRows = 7;
constexpr int kOldColumns = 12;  // the entries one 'K' record holds
constexpr int kMaxNumbers = 4000;
constexpr const char* kScratch = "\\Storage Card\\Voc\\Mti.tmp";

// The text codes of old files. A function element begins with one of four lead bytes,
// kOldLeadFirst and the three after it, followed by the code and (lead - kOldLeadFirst)
// argument bytes; it becomes the element of the lead byte EL_FUNCTION + (lead - kOldLeadFirst),
// so that the fourth, with three arguments, becomes kThreeArgumentLead, which the current
// format lacks.
constexpr uint8_t kOldLeadFirst = 252;
constexpr uint8_t kThreeArgumentLead = language::EL_FUNCTION_ARG2 + 1;
// Codes that old files number differently: MP3-EQ-VOLUME-UP and MP3-EQ-VOLUME-DOWN.
constexpr uint8_t kOldMp3EqVolumeUp = 152, kOldMp3EqVolumeDown = 153;
// The function byte of an old key table entry whose message is a record of the spelling area.
constexpr uint8_t kOldKeyMessageRecord = 254;
// The links by number of old files, one argument byte: to an activity (its number + 1), to a
// page, to a page shown once; the random choice with a page number keeps its code. Links with
// two argument bytes use the current codes SET-ACTIVITY, SET-PAGE and SET-PAGE-TEMPORARY.
constexpr uint8_t kOldActivityLink = 78, kOldPageLink = 46, kOldTemporaryPageLink = 61;

}  // namespace

// ---------------------------------------------------------------- text

void ConvertOldText(MtiState& s, char* text) {
    if (s.MtiVersion >= 350 || text == nullptr) return;
    auto* p = reinterpret_cast<uint8_t*>(text);
    while (*p) {
        if (*p >= kOldLeadFirst) {
            const int args = *p - kOldLeadFirst;
            *p = static_cast<uint8_t>(language::EL_FUNCTION + args);
            ++p;
            if (!*p) break;
            if (*p == kOldMp3EqVolumeUp) *p = FN_MP3_EQ_VOLUME_UP;
            else if (*p == kOldMp3EqVolumeDown) *p = FN_MP3_EQ_VOLUME_DOWN;
            ++p;
            // The arguments stay as they are; a text that ends inside them ends here.
            for (int i = 0; i < args && *p; ++i) ++p;
            continue;
        }
        switch (*p) {
        // Characters that old files code differently.
        case 240: *p = 128; break;
        case 176: *p = 160; break;
        case 130: *p = 252; break;
        case 131: *p = 176; break;
        default: break;
        }
        ++p;
    }
}

namespace {

bool LinkCode(int lead, int code) {
    if (lead == language::EL_FUNCTION_ARG1)
        return code == kOldActivityLink || code == kOldPageLink || code == kOldTemporaryPageLink ||
               code == FN_RANDOM_CHOICE;
    if (lead == language::EL_FUNCTION_ARG2)
        return code == FN_SET_ACTIVITY || code == FN_SET_PAGE || code == FN_SET_PAGE_TEMPORARY;
    return false;
}

// A lead byte of converted old text: the current three and kThreeArgumentLead.
bool OldLead(uint8_t c) { return c >= language::EL_FUNCTION && c <= kThreeArgumentLead; }

// The name of a page or activity, "" when it has none.
std::string NameOf(bool activity, int number) {
    char name[64] = "";
    if (activity) {
        int shown = 0, pp = 0, frames = 0;
        char icon[16] = "", prompt[300] = "";
        uint32_t colour = 0;
        int m5 = 0, m6 = 0;
        if (vocab::ReadActivityHeader(number, &shown, &pp, &frames, icon, name, prompt, &colour, &m5, &m6) < 0) return "";
    } else {
        int locations = 0;
        if (vocab::GetPageInfo(number, &locations, name) != 1) return "";
    }
    return name;
}

// The length of the element at p, cut at the end of the text: lead, code and arguments for
// the current lead bytes; a kThreeArgumentLead element counts with its code only.
int ElementLength(const uint8_t* p, int left) {
    const int n = std::max(2, language::ElementSize(p[0]));
    return n < left ? n : left;
}

}  // namespace

int ConvertLinksToNames(char** message, int* length) {
    const auto* in = reinterpret_cast<const uint8_t*>(*message);
    const int n = *length;
    bool found = false;
    for (int i = 0; i < n;) {
        if (OldLead(in[i]) && i + 1 < n) {
            if (LinkCode(in[i], in[i + 1])) found = true;
            i += ElementLength(in + i, n - i);
        } else {
            ++i;
        }
    }
    if (!found) return 0;
    std::string out;
    for (int i = 0; i < n;) {
        const uint8_t c = in[i];
        if (!OldLead(c) || i + 1 >= n) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int len = ElementLength(in + i, n - i);
        const int code = in[i + 1];
        int number = -1;
        int newCode = code;
        bool activity = false;
        if (c == language::EL_FUNCTION_ARG1 && len == 3) {
            const int arg = in[i + 2];
            if (code == kOldActivityLink) number = arg - 1, newCode = FN_SET_ACTIVITY, activity = true;
            else if (code == kOldPageLink) number = arg, newCode = FN_SET_PAGE;
            else if (code == kOldTemporaryPageLink) number = arg, newCode = FN_SET_PAGE_TEMPORARY;
            else if (code == FN_RANDOM_CHOICE) number = arg;
        } else if (c == language::EL_FUNCTION_ARG2 && len == 4 && LinkCode(c, code)) {
            number = (in[i + 2] - 1) + 64 * (in[i + 3] - 1);
            activity = code == FN_SET_ACTIVITY;
        }
        const std::string name = number >= 0 && number < kMaxNumbers ? NameOf(activity, number) : "";
        // A link to a page or activity that has no name stays as it was.
        if (!name.empty()) {
            out += static_cast<char>(language::EL_FUNCTION);
            out += static_cast<char>(newCode);
            out += "(" + name + ")";
        } else {
            out.append(reinterpret_cast<const char*>(in + i), static_cast<size_t>(len));
        }
        i += len;
    }
    if (out.size() > static_cast<size_t>(vocab::DB_MAX_MESSAGE)) return 0;
    char* buffer = static_cast<char*>(frame::BufAlloc(170, static_cast<int>(out.size()) + 1));
    if (buffer == nullptr) return 0;
    memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
    frame::BufFree(message);
    *message = buffer;
    *length = static_cast<int>(out.size());
    return 1;
}

void ConvertAllLinksToNames() {
    for (int area : {vocab::SEQ_AREA, vocab::ACT_AREA, vocab::PAGE_AREA}) {
        std::vector<vocab::DbRecordInfo> records;
        vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& r) {
            const bool take = area == vocab::SEQ_AREA ? r.key[0] < 144 : (r.key[0] < 64 || (area == vocab::ACT_AREA && r.key[0] == 'L'));
            if (take) records.push_back(r);
        });
        for (const vocab::DbRecordInfo& r : records) {
            int len = static_cast<int>(r.message.size());
            char* message = static_cast<char*>(frame::BufAlloc(170, len + 1));
            if (message == nullptr) continue;
            memcpy(message, r.message.data(), static_cast<size_t>(len));
            message[len] = 0;
            if (ConvertLinksToNames(&message, &len)) {
                const bool font = r.flags & vocab::RF_FONTDEF;
                const bool ppred = r.flags & vocab::RF_PPRED;
                vocab::DbReplaceRecord(area, r.key, r.key_len,
                                       {.message = message, .messageLen = len, .iconName = r.icon, .label = r.label,
                                        .recorded = (r.flags & vocab::RF_RECORDED) ? 1 : 0, .colour = r.colour,
                                        .fontDef = font ? r.font : nullptr, .ppred = ppred ? r.ppred : nullptr,
                                        .markA = (r.flags & vocab::RF_MARK_A) ? 1 : 0,
                                        .markB = (r.flags & vocab::RF_MARK_B) ? 1 : 0});
            }
            frame::BufFree(&message);
        }
    }
}

// ---------------------------------------------------------------- the old key table

void ConvertOldKeyTable(MtiState& s) {
    s.MtiOldKeyTablePending = 0;
    vocab::LoadAreaKeys();
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::status.Locations, &rows, &columns);
    for (int row = 0; row < rows && row < kOldRows; ++row) {
        if (!(s.old.old_rows & (1u << row))) continue;
        for (int column = 0; column < columns && column < 16; ++column) {
            const int slot = row << 4 | column;
            const uint8_t* e = s.old.old_keys[slot];
            vocab::KeyRecord& key = vocab::keysState.KeyGrid[slot];
            if (e[0] < vocab::KEY_ICONS) {
                vocab::KeyIntSet(key.Icon, e[0]);
                vocab::IconKeyTableSet(e[0], slot);
            }
            if (e[1] == kOldKeyMessageRecord) {
                const uint8_t spellKey[2] = {0, static_cast<uint8_t>(slot)};
                char* message = nullptr;
                int len = vocab::DbReadRecord(vocab::SPELL_AREA, spellKey, 2, {.message = &message});
                if (len >= 0 && message != nullptr) {
                    ConvertLinksToNames(&message, &len);
                    vocab::KeyTextCopy(key.Contents, message);
                    vocab::DbDeleteRecord(vocab::SPELL_AREA, spellKey, 2);
                }
                if (message) frame::BufFree(&message);
            } else if (e[1] != 0) {
                const char element[3] = {static_cast<char>(language::EL_FUNCTION), static_cast<char>(e[1]), 0};
                vocab::KeyTextCopy(key.Contents, element);
            }
            char text[16];
            snprintf(text, sizeof text, "%.10s", reinterpret_cast<const char*>(e + 2));
            vocab::KeyTextCopy(key.Label, text);
            snprintf(text, sizeof text, "%.8s", reinterpret_cast<const char*>(e + 12));
            vocab::KeyTextCopy(key.IconName, text);
            if (e[1] != 0) vocab::KeyTextCopy(key.IconFile, text);
            vocab::KeyIntSet(key.Color, static_cast<int32_t>(ui::PaletteColor(e[20]) & 0xFFFFFF));
            vocab::KeyIntSet(key.Transparent, e[20] >= 1 && e[20] <= 25 ? 1 : 0);
            vocab::KeyIntSet(key.Hidden, s.old.old_masks_set && !(s.old.old_masks[column] & (1 << row)) ? 1 : 0);
        }
    }
    vocab::DbDirty[vocab::DIRTY_KEYS] = true;
}

namespace {

// ---------------------------------------------------------------- the old settings record

struct OldField {
    frame::IntSetting frame::StatusRecord::*member;
    int byte, shift, bits;
};

// Members taken from the bits of one byte of the old settings record.
const OldField kOldFields[] = {
    {&frame::StatusRecord::DynAct, 32, 7, 1},
    {&frame::StatusRecord::DynActTemp, 32, 6, 1},
    {&frame::StatusRecord::GetActivity, 30, 0, 1},
    {&frame::StatusRecord::SpellOneWord, 30, 1, 1},
    {&frame::StatusRecord::Volume, 8, 0, 8},
    {&frame::StatusRecord::EarVolume, 7, 0, 8},
    {&frame::StatusRecord::Beeps, 29, 0, 1},
    {&frame::StatusRecord::AutoRepeat, 29, 3, 5},
    {&frame::StatusRecord::BeepVolume, 124, 4, 4},
    {&frame::StatusRecord::ScanBeepVolume, 125, 0, 3},
    {&frame::StatusRecord::Locations, 10, 0, 3},
    {&frame::StatusRecord::SpeechOn, 10, 6, 1},
    {&frame::StatusRecord::CapsLock, 11, 4, 1},
    {&frame::StatusRecord::IconPred, 116, 0, 2},
    {&frame::StatusRecord::PictPred, 116, 2, 2},
    {&frame::StatusRecord::AutoPowerDown, 116, 4, 2},
    {&frame::StatusRecord::RZManualUpd, 116, 6, 1},
    {&frame::StatusRecord::RZShowActKey, 116, 7, 1},
    {&frame::StatusRecord::ShowIconNames, 31, 0, 1},
    {&frame::StatusRecord::NoRasp, 31, 4, 1},
    {&frame::StatusRecord::LabelsOnTop, 31, 5, 1},
    {&frame::StatusRecord::ExtSpeaker, 31, 6, 1},
    {&frame::StatusRecord::UseEarphone, 31, 7, 1},
    {&frame::StatusRecord::ShowEmbellished, 32, 3, 1},
    {&frame::StatusRecord::ShowLabels, 32, 4, 1},
    {&frame::StatusRecord::BaudRate, 46, 0, 4},
    {&frame::StatusRecord::Output, 46, 4, 1},
    {&frame::StatusRecord::Pacing, 46, 6, 1},
    {&frame::StatusRecord::AutoLF, 46, 7, 1},
    {&frame::StatusRecord::AudPrompts, 48, 4, 1},
    {&frame::StatusRecord::KeyPrompts, 48, 5, 1},
    {&frame::StatusRecord::TimeFormat, 104, 0, 1},
    {&frame::StatusRecord::DateFormat, 104, 1, 1},
    {&frame::StatusRecord::SelTech, 33, 0, 4},
    {&frame::StatusRecord::Rescans, 33, 4, 4},
    {&frame::StatusRecord::AccTimeHp, 34, 0, 5},
    {&frame::StatusRecord::ScanType, 34, 5, 2},
    {&frame::StatusRecord::Manual, 34, 7, 1},
    {&frame::StatusRecord::ScanSpeed, 35, 0, 5},
    {&frame::StatusRecord::Highlight, 35, 6, 1},
    {&frame::StatusRecord::ScanMode1, 36, 5, 1},
    {&frame::StatusRecord::PredSel, 36, 7, 1},
    {&frame::StatusRecord::Averaging, 37, 0, 5},
    {&frame::StatusRecord::AutoRestart, 37, 5, 1},
    {&frame::StatusRecord::UseKeyRelease, 37, 6, 1},
    {&frame::StatusRecord::ScreenAsSwitch, 37, 7, 1},
    {&frame::StatusRecord::HorizAdjust, 38, 3, 5},
    {&frame::StatusRecord::VertAdjust, 39, 0, 5},
    {&frame::StatusRecord::ScanDirection, 39, 5, 2},
    {&frame::StatusRecord::SkipTextArea, 40, 5, 1},
    {&frame::StatusRecord::Tracker, 41, 0, 1},
    {&frame::StatusRecord::FieldOfView, 41, 1, 2},
    {&frame::StatusRecord::QuarterRC, 41, 3, 1},
    {&frame::StatusRecord::BuiltinMainVoice, 42, 0, 4},
    {&frame::StatusRecord::BuiltinMainSpeed, 42, 4, 4},
    {&frame::StatusRecord::BuiltinMainPitch, 43, 0, 4},
    {&frame::StatusRecord::BuiltinMainRange, 43, 4, 4},
    {&frame::StatusRecord::BuiltinPromptVoice, 44, 0, 4},
    {&frame::StatusRecord::BuiltinPromptSpeed, 44, 4, 4},
    {&frame::StatusRecord::BuiltinPromptPitch, 45, 0, 4},
    {&frame::StatusRecord::BuiltinPromptRange, 45, 4, 4},
    {&frame::StatusRecord::WpActive, 49, 0, 1},
    {&frame::StatusRecord::FirstWords, 49, 1, 4},
    {&frame::StatusRecord::ExtSelArea, 49, 5, 1},
    {&frame::StatusRecord::LowerCase, 49, 6, 1},
};

// The activity background colours of the old record (red in the low byte).
constexpr uint32_t kOldActColours[8] = {0xFFFF, 0x6699FF, 0x66FF00, 0xFFCC99, 0xEE, 0xFF99CC, 0xFF3300, 0x9900};

// A NUL-terminated text of the record from a byte on, cut at the record's end.
std::string OldText(const uint8_t* d, int n, int from) {
    std::string s;
    for (int i = from; i < n && d[i]; ++i) s += static_cast<char>(d[i]);
    return s;
}

void HandleOldSettings(MtiState& s) {
    const uint8_t* d = s.MtiRec.data;
    const int n = s.MtiRec.length - 1;   // the bytes the record holds after its count and number
    frame::StatusRecord& st = frame::status;
    frame::SettingsReset(st);
    // Only the bytes the record holds are read: a shorter record leaves the rest at defaults.
    auto at = [&](int i) -> int { return i < n ? d[i] : -1; };
    for (const OldField& f : kOldFields)
        if (at(f.byte) >= 0) frame::IntSettingSet(st.*f.member, (at(f.byte) >> f.shift) & ((1 << f.bits) - 1));
    if (at(5) >= 0) {
        frame::IntSettingSet(st.CrntActivity, (at(4) + 256 * at(5)) & 0xFFF);
        frame::IntSettingSet(st.CrntActRow, at(5) >> 4);
    }
    if (at(124) >= 0) frame::IntSettingSet(st.ActTemplate, (at(123) | at(124) << 8) & 0xFFF);
    if (at(47) >= 0) frame::IntSettingSet(st.ActBgColor, static_cast<int32_t>(kOldActColours[at(47) >> 5]));
    if (at(120) >= 0) frame::IntSettingSet(st.CrntPage, at(119) | at(120) << 8);
    if (at(122) >= 0) frame::IntSettingSet(st.SpellPage, at(121) | at(122) << 8);
    if (at(35) >= 0) frame::IntSettingSet(st.ActivationDelay, (at(35) & 0x20) ? (at(35) & 31) : 0);
    frame::IntSettingSet(st.QwertySpell, 0);
    frame::IntSettingSet(st.WhichEdit, 0);
    frame::IntSettingSet(st.DelayedOutput, 0);
    if (at(110) >= 0) frame::IntSettingSet(st.NoteBgColor, static_cast<int32_t>(ui::PaletteColor(at(110)) & 0xFFFFFF));
    if (at(51) >= 0) {
        frame::IntSettingSet(st.WpBkColor, static_cast<int32_t>(ui::PaletteColor(at(50)) & 0xFFFFFF));
        frame::IntSettingSet(st.WpTxtColor, static_cast<int32_t>(ui::PaletteColor(at(51)) & 0xFFFFFF));
    }
    if (n > 52) frame::StringSettingSet(st.SerialDel, OldText(d, n, 52).substr(0, 20).c_str());
    for (const auto& [member, from] : {std::pair{&frame::StatusRecord::Udk2, 105}, std::pair{&frame::StatusRecord::Udk1, 111}}) {
        if (n <= from) continue;
        std::string text = OldText(d, n, from);
        ConvertOldText(s, text.data());
        frame::StringSettingCopy(st.*member, text.c_str());
    }
    if (n >= 29) {
        memcpy(s.old.old_masks, d + 13, 16);
        s.old.old_masks_set = true;
    }
    st.SetDirty(true);
}

// ---------------------------------------------------------------- the scratch file of page keys

// Replays the keys of one page gathered in the scratch file. Every length is checked against
// what the file holds.
void ApplyOldPageKeys(MtiState& s, int page) {
    std::string bytes;
    plat::read_file(kScratch, &bytes);
    plat::delete_file(kScratch);
    if (bytes.empty() || page < 0 || page >= kMaxNumbers) return;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    const int type = b[0];
    if (vocab::PageNumberFree(page)) vocab::CreatePageHeader(page, type, "", nullptr);
    size_t p = 1;
    while (p + 23 <= n) {
        const int location = b[p];
        const uint8_t* h = b + p + 1;
        const int len = h[20] | h[21] << 8;
        p += 23;
        if (len > MTI_DATA_SIZE || p + static_cast<size_t>(len) > n) break;
        std::string message(reinterpret_cast<const char*>(b + p), static_cast<size_t>(len));
        p += static_cast<size_t>(len);
        if (!FRAME_CHECK((location >> 4) < kOldRows)) continue;
        const int colourIndex = (h[0] >> 1) & 63;
        const int limit = s.MtiVersion < 320 ? 12 : 62;
        const bool transparent = h[0] & 1;
        if (message.empty() && !transparent) continue;
        ConvertOldText(s, message.data());
        message.resize(strlen(message.c_str()));
        char label[10], icon[11];
        snprintf(label, sizeof label, "%.9s", reinterpret_cast<const char*>(h + 1));
        snprintf(icon, sizeof icon, "%.8s", reinterpret_cast<const char*>(h + 10));
        const uint32_t colour = colourIndex <= limit ? (ui::PaletteColor(colourIndex) & 0xFFFFFF) | (transparent ? 0x80000000u : 0)
                                                     : vocab::NO_COLOR;
        const int column = location & 15;
        const vocab::RecordParts parts{.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                       .iconName = icon, .label = label, .colour = colour};
        if (type == 5 || column <= 8) {
            vocab::WritePageKey(page, location, parts);
        } else {
            int frame = -1;
            if (location >> 4 == 0 && column >= 10) frame = column - 9;
            else if (location == 26 || location == 27) frame = location - 19;
            else if (location >= 28 && location <= 31) frame = 16 * (location - 27);
            if (frame < 0) continue;
            const uint8_t key[4] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), 240,
                                    static_cast<uint8_t>(frame)};
            vocab::DbReplaceRecord(vocab::PAGE_AREA, key, 4, parts);
        }
    }
}

// Replays the keys of one activity gathered in the scratch file: one 24-byte header a key of
// the activity row (byte 1 the flags of a page key, bytes 2 to 11 the label, 12 to 21 the icon
// name, 22 and 23 the message length, low byte first), then the message.
void ApplyOldActivityKeys(MtiState& s, int activity, int templateNumber) {
    std::string bytes;
    plat::read_file(kScratch, &bytes);
    plat::delete_file(kScratch);
    if (activity < 0 || activity >= kMaxNumbers) return;
    // The first frame is filled as a new activity's is (the area's activity template, else the
    // next-frame key); the keys of the file then take their places over it. The template number
    // the old file carries is only traced.
    vocab::AddActivityFrame(activity, 0, 1, -1);
    plat::trace("mti", "old activity %d filled (template %d)", activity, templateNumber);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t p = 0;
    for (int slot = 0; slot < vocab::MAX_KEYS_PER_FRAME && p + 24 <= n; ++slot) {
        const uint8_t* h = b + p;
        const int len = h[22] | h[23] << 8;
        p += 24;
        if (len > MTI_DATA_SIZE || p + static_cast<size_t>(len) > n) break;
        std::string message(reinterpret_cast<const char*>(b + p), static_cast<size_t>(len));
        p += static_cast<size_t>(len);
        const bool transparent = h[1] & 1;
        char label[11], icon[9];
        snprintf(label, sizeof label, "%.10s", reinterpret_cast<const char*>(h + 2));
        snprintf(icon, sizeof icon, "%.8s", reinterpret_cast<const char*>(h + 12));
        if (message.empty() && !transparent && !label[0] && !icon[0]) continue;
        ConvertOldText(s, message.data());
        message.resize(strlen(message.c_str()));
        ConvertOldText(s, label);
        const int colourIndex = (h[1] >> 1) & 63;
        const int limit = s.MtiVersion < 320 ? 12 : 62;
        const uint32_t colour = colourIndex <= limit ? (ui::PaletteColor(colourIndex) & 0xFFFFFF) | (transparent ? 0x80000000u : 0)
                                                     : vocab::NO_COLOR;
        vocab::WriteActivityKey(activity, 0, slot,
                                {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                 .iconName = icon, .label = label, .colour = colour});
    }
}

// An old activity header: its number (two bytes, the low 6 bits first) and its name. An
// activity whose number is taken gets a free one; with none free it is skipped with its keys.
void HandleOldActivityHeader(MtiState& s) {
    s.old.old_activity = -1;
    const int n = s.MtiRec.length - 1;
    if (n < 2) {
        plat::trace("mti", "refused old activity header: %d bytes", n < 0 ? 0 : n);
        return;
    }
    const int incoming = (s.MtiRec.key[0] & 63) | s.MtiRec.key[1] << 6;
    if (incoming >= kMaxNumbers) {
        plat::trace("mti", "refused old activity header: activity %d", incoming);
        return;
    }
    char name[vocab::ACT_NAME_SIZE] = {};
    for (int i = 0; i < n - 2 && i < vocab::ACT_NAME_SIZE - 1 && s.MtiRec.key[2 + i]; ++i)
        name[i] = static_cast<char>(s.MtiRec.key[2 + i]);
    ConvertOldText(s, name);
    int a = incoming;
    if (!vocab::ActivityHeaderFree(a)) a = vocab::AllocActivityNumber();
    if (!s.MtiActMap.empty()) s.MtiActMap[incoming] = a < 0 ? 0xFFFF : static_cast<uint16_t>(a);
    if (a < 0) {
        plat::trace("mti", "old activity \"%s\" skipped: no free activity number", plat::trace_quoted(name, {.latin1 = true}).c_str());
        return;
    }
    if (vocab::WriteNewActivityHeader("", name, "", 1, 0, a, vocab::NO_COLOR, -1) < 1) return;
    if (!s.MtiImportedActs.empty()) s.MtiImportedActs[a] = 1;
    s.old.old_activity = a;
}

int HandleOldFile(MtiState& s) {
    // The file types the current handler takes as they are.
    switch (s.MtiRec.fileType) {
    case FT_SETTINGS:
    case FT_NOTEBOOK:
    case FT_ICON:
    case FT_SCENE:
    case FT_WP_DICT:
    case FT_WP_REC: return MtiHandleRecord(s);
    case FT_RECORDING:
        if (s.MtiVersion < 330 && (s.MtiRec.rspLetter == 'A' || s.MtiRec.rspLetter == 'P') && s.MtiRec.codeCount < 5) {
            // The owner's number took one code byte then; it takes two now.
            const uint8_t first = s.MtiRec.codes[0];
            memmove(s.MtiRec.codes + 2, s.MtiRec.codes + 1, 3);
            s.MtiRec.codes[0] = first & 63;
            s.MtiRec.codes[1] = first >> 6;
            ++s.MtiRec.codeCount;
        }
        return MtiHandleRecord(s);
    case FT_OLD_PAGE_KEYS: {
        MtiFinishFile(s);
        int page = s.MtiRec.value;
        if (!s.MtiPageMap.empty() && page < kMaxNumbers) page = s.MtiPageMap[page] == 0xFFFF ? -1 : s.MtiPageMap[page];
        s.old.scratch_owner = page;
        s.old.scratch_activity = false;
        plat::delete_file(kScratch);
        return 1;
    }
    case FT_OLD_ACT_HEADER:
        MtiFinishFile(s);
        HandleOldActivityHeader(s);
        return 1;
    case FT_OLD_ACT_KEYS:
        // The keys belong to the activity of the header before them.
        MtiFinishFile(s);
        s.old.scratch_owner = s.old.old_activity;
        s.old.scratch_activity = true;
        s.old.scratch_template = s.MtiRec.value;
        plat::delete_file(kScratch);
        return 1;
    default:
        plat::trace_stub("MtiOldFileType", "%d", s.MtiRec.fileType);
        return 1;
    }
}

// Hands the gathered keys to their page or activity.
void ReplayScratch(MtiState& s) {
    plat::write_file_atomic(kScratch, s.old.scratch);
    if (s.old.scratch_activity) ApplyOldActivityKeys(s, s.old.scratch_owner, s.old.scratch_template);
    else ApplyOldPageKeys(s, s.old.scratch_owner);
    s.old.receiving_scratch = false;
}

}  // namespace

int MtiReadOldRecord(MtiState& s) { return MtiReadRecord(s); }

int MtiHandleOldRecord(MtiState& s) {
    const int letter = s.MtiRec.letter;
    if (s.old.receiving_scratch && (letter == 'N' || letter == 'a' || letter == 'A')) ReplayScratch(s);
    if (s.MtiTransferKind == KIND_ICON_MTI) {
        if (letter == 'N' || letter == 'n') return MtiHandleRecord(s);
        return 1;
    }
    switch (letter) {
    case 'a':
    case 'A':
        if (s.MtiOldKeyTablePending) ConvertOldKeyTable(s);
        return MtiHandleRecord(s);
    case 'd':
    case 'D':
    case 'P':
        ConvertOldText(s, reinterpret_cast<char*>(s.MtiRec.data));
        s.MtiRec.length = static_cast<int32_t>(strlen(reinterpret_cast<char*>(s.MtiRec.data)));
        if (letter == 'P' && s.MtiRec.value == 1 && s.MtiRec.key[0] == '0' && s.MtiRec.length == 1) {
            const uint8_t b = s.MtiRec.data[0];
            s.MtiRec.data[0] = static_cast<uint8_t>((b & 63) + 1);
            s.MtiRec.data[1] = static_cast<uint8_t>((b >> 6) + 1);
            s.MtiRec.data[2] = 0;
            s.MtiRec.length = 2;
        }
        return MtiHandleRecord(s);
    case 'I':
        // The old icon table has no counterpart in this system's icon sets.
        if (s.MtiTransferKind == KIND_LOAD) plat::trace_stub("MtiOldIconEntry", "%d", s.MtiRec.value);
        return 1;
    case 'K': {
        if (s.MtiTransferKind != KIND_LOAD) return 1;
        const int row = s.MtiRec.data[0];
        if (row >= kOldRows) {
            plat::trace("mti", "refused old key row %d", row);
            return 1;
        }
        for (int column = 0; column < kOldColumns; ++column)
            memcpy(s.old.old_keys[row << 4 | column], s.MtiRec.data + 1 + column * MTI_OLD_ENTRY, MTI_OLD_ENTRY);
        s.old.old_rows |= 1u << row;
        s.MtiOldKeyTablePending = 1;
        return 1;
    }
    case 'U':
        if (s.MtiTransferKind == KIND_LOAD && s.MtiRec.value == 0) HandleOldSettings(s);
        return 1;
    case 'N':
        s.old.receiving_scratch = false;
        if (s.MtiRec.fileType == FT_OLD_PAGE_KEYS || s.MtiRec.fileType == FT_OLD_ACT_KEYS) {
            HandleOldFile(s);
            s.old.receiving_scratch = s.old.scratch_owner >= 0;
            s.old.scratch.clear();
            return 1;
        }
        return HandleOldFile(s);
    case 'n':
        if (s.old.receiving_scratch) {
            const size_t at = static_cast<size_t>(s.MtiRec.chunk) * MTI_CHUNK;
            if (at <= s.old.scratch.size()) {
                s.old.scratch.resize(at);
                s.old.scratch.append(reinterpret_cast<const char*>(s.MtiRec.data),
                                     static_cast<size_t>(s.MtiRec.length));
            }
            return 1;
        }
        return MtiHandleRecord(s);
    case 'm':
    case 'X': {
        // The text of a structured message and of a plain one is converted to the current codes.
        const uint8_t marker = s.MtiRec.key[0];
        const uint8_t second = s.MtiRec.value > 1 ? s.MtiRec.key[1] : 0;
        bool structured = true, ppred = false;
        if (marker == MARK_IR) structured = false;
        else if (marker == MARK_ACT) structured = ppred = second == 'H' || second == 'L' || second < 64;
        else if (marker == MARK_PAGE) structured = second <= 64;
        MtiStructured parts;
        int textAt = 0;
        if (structured) {
            if (!MtiDecodeStructured(s, s.MtiRec.data, s.MtiRec.length, ppred, &parts)) return 1;
            textAt = static_cast<int>(parts.text - s.MtiRec.data);
        }
        s.MtiRec.data[s.MtiRec.length] = 0;
        ConvertOldText(s, reinterpret_cast<char*>(s.MtiRec.data + textAt));
        s.MtiRec.length = textAt + static_cast<int32_t>(strlen(reinterpret_cast<char*>(s.MtiRec.data + textAt)));
        return MtiHandleRecord(s);
    }
    case 'k':
        frame::AssertFailed("'k' && FALSE", __FILE__, __LINE__);
        return 1;
    default: return 1;
    }
}

// Finishes what an old file leaves open at its end: the page keys still gathered.
void MtiFinishOldFile(MtiState& s) {
    if (s.old.receiving_scratch) ReplayScratch(s);
}

}  // namespace vocabfiles
