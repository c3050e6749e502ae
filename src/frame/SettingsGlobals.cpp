// The device-wide settings: the 47 members of `Globals`, kept under "[Globals]" in
// "\Storage Card\Voc\TL.INI" and rewritten only when a value changed or a save is forced.
//
// The file is read with the device's own line reader: at most 99 bytes at a time, a line
// ends at CR and the next one begins two bytes later, so the lines must end in CR LF (a file
// with LF line ends has no "[Globals]" line and every member takes its default). A member
// without a line is reset, which marks the settings changed, so the file is rewritten whole
// at the next save.
#include <cstring>
#include <string>

#include "Settings.h"
#include "SettingsRows.h"
#include "SettingsText.h"
#include "crt.h"
#include "globals.h"
#include "platform/trace.h"

namespace frame {

namespace {

using namespace setting_rows;

constexpr SettingRow global_row(int no, const char* name, int reset, int32_t lower, int32_t upper, int32_t def) {
    SettingRow r = int_row(no, name, lower, upper, def);
    r.resettable = reset != 0;
    return r;
}

constexpr SettingRow global_vgx_row(int no, const char* name, int reset, int32_t lower, int32_t upper, int32_t def,
                                    int32_t vgx_rev_def, int32_t vgx_def) {
    SettingRow r = global_row(no, name, reset, lower, upper, def);
    r.vgx_default = true;
    r.vgx_rev_def = vgx_rev_def;
    r.vgx_def = vgx_def;
    return r;
}

constexpr SettingRow global_rev_row(int no, const char* name, int reset, int32_t lower, int32_t upper, int32_t def,
                                    int32_t rev_def) {
    SettingRow r = global_row(no, name, reset, lower, upper, def);
    r.rev_default = true;
    r.rev_def = rev_def;
    return r;
}

constexpr SettingRow global_text_row(int no, const char* name, int reset, uint32_t maxlen, const char* def) {
    SettingRow r = text_row(no, name, maxlen, def);
    r.resettable = reset != 0;
    return r;
}

constexpr SettingRow kGlobalRows[] = {
#define GLOBAL_INT(no, name, reset, lower, upper, def) global_row(no, #name, reset, lower, upper, def),
#define GLOBAL_VGX(no, name, reset, lower, upper, def, vgx_rev_def, vgx_def) \
    global_vgx_row(no, #name, reset, lower, upper, def, vgx_rev_def, vgx_def),
#define GLOBAL_REV(no, name, reset, lower, upper, def, rev_def) \
    global_rev_row(no, #name, reset, lower, upper, def, rev_def),
#define GLOBAL_STR(no, name, reset, maxlen, def) global_text_row(no, #name, reset, maxlen, def),
#include "SettingsTable.h"
};

constexpr bool within(const SettingRow& r, int32_t v) { return v >= r.lower && v <= r.upper; }

// Every default (on every board) lies within its bounds; every line fits its line buffer (60
// bytes for a number, 100 for the text).
constexpr bool global_row_sound(const SettingRow& r) {
    if (r.text == nullptr) {
        if (!within(r, r.def)) return false;
        if (r.vgx_default && (!within(r, r.vgx_rev_def) || !within(r, r.vgx_def))) return false;
        if (r.rev_default && !within(r, r.rev_def)) return false;
        if (length(r.name) + 14 >= 60) return false;
    } else {
        if (length(r.text) > r.maxlen) return false;
        if (r.maxlen >= 100 || length(r.name) + r.maxlen + 3 >= 100) return false;
    }
    return true;
}
static_assert(table_sound(kGlobalRows, GlobalSettings::kMembers, global_row_sound), "device-wide settings table");

// Reads the line at pos as the device's reader does: up to 99 bytes; the line is the text
// before the first CR and the next line begins two bytes after that CR; without a CR the
// bytes read are the line. False at the end of the file.
bool GlobalsLine(std::string_view text, size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    const std::string_view chunk = text.substr(pos, 99);
    const size_t cr = chunk.find('\r');
    if (cr == std::string_view::npos) {
        line = chunk;
        pos += chunk.size();
    } else {
        line = chunk.substr(0, cr);
        pos += cr + 2;
    }
    return true;
}

// Finds the member's line from `start` on and gives the text after its "="; false when the
// file ends or the next section begins first.
bool FindGlobalLine(std::string_view text, size_t start, const char* name, std::string_view* value) {
    size_t pos = start;
    std::string_view line;
    const std::string_view n(name);
    while (GlobalsLine(text, pos, line)) {
        if (IsMemberLine(line, n)) {
            *value = line.substr(n.size() + 1);
            return true;
        }
        if (!line.empty() && line[0] == '[') break;
    }
    return false;
}

}  // namespace

std::atomic<int32_t> GlobalsDirty{0};

// ---------------------------------------------------------------- members

int32_t GlobalSetting::Default() const {
    if (row_.vgx_default && bVgxBoard) return BoardRevision ? row_.vgx_rev_def : row_.vgx_def;
    if (row_.rev_default && BoardRevision) return row_.rev_def;
    return row_.def;
}

void GlobalSetting::Reset() {
    value_.store(Default(), std::memory_order_relaxed);
    GlobalsDirty = 1;
}

void GlobalSetting::Read(std::string_view text, size_t start) {
    std::string_view value;
    if (FindGlobalLine(text, start, Name(), &value)) {
        GlobalSettingSet(*this, ParseSettingNumber(value), 0);
    } else {
        Reset();
    }
}

void GlobalSetting::Write(SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + std::to_string(static_cast<int32_t>(*this)) + "\r\n");
}

int32_t GlobalSettingSet(GlobalSetting& member, int32_t value, int markDirty) {
    if (value < member.LowerBound()) {
        value = member.LowerBound();
    } else if (value > member.UpperBound()) {
        value = member.UpperBound();
    }
    const int32_t old = member.value_.exchange(value, std::memory_order_relaxed);
    if (markDirty && old != value) GlobalsDirty = 1;
    return value;
}

GlobalStringSetting::GlobalStringSetting(const SettingRow& row)
    : GlobalSettingBase(row), buf_(new char[row.maxlen + 1]()) {}

const char* GlobalStringSetting::Set(const char* text, int markDirty) {
    if (!FRAME_CHECK(text != nullptr)) return buf_.get();
    const size_t len = strlen(text);
    if (!FRAME_CHECK(len <= MaxLen())) return buf_.get();
    if (markDirty && strcmp(buf_.get(), text) != 0) GlobalsDirty = 1;
    memmove(buf_.get(), text, len + 1);
    return buf_.get();
}

void GlobalStringSetting::Reset() {
    Set(Default(), 0);
    GlobalsDirty = 1;
}

void GlobalStringSetting::Read(std::string_view text, size_t start) {
    std::string_view value;
    if (FindGlobalLine(text, start, Name(), &value)) {
        // A text longer than the member holds (a hand-edited file) is refused: the member
        // keeps its value, and the file is written again with it.
        if (value.size() > MaxLen()) {
            plat::trace("settings", "refused %s: %zu characters, at most %zu", Name(), value.size(),
                        static_cast<size_t>(MaxLen()));
            GlobalsDirty = 1;
            return;
        }
        GlobalStringSettingSet(*this, std::string(value).c_str(), 0);
    } else {
        Reset();
    }
}

void GlobalStringSetting::Write(SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + buf_.get() + "\r\n");
}

const char* GlobalStringSettingSet(GlobalStringSetting& member, const char* text, int markDirty) {
    return member.Set(text, markDirty);
}

// ---------------------------------------------------------------- the record

GlobalSettings::GlobalSettings()
    : members_{}
#define GLOBAL_INT(no, name, ...) , name(kGlobalRows[no])
#define GLOBAL_VGX(no, name, ...) , name(kGlobalRows[no])
#define GLOBAL_REV(no, name, ...) , name(kGlobalRows[no])
#define GLOBAL_STR(no, name, ...) , name(kGlobalRows[no])
#include "SettingsTable.h"
{
#define GLOBAL_INT(no, name, ...) members_[no] = &name;
#define GLOBAL_VGX(no, name, ...) members_[no] = &name;
#define GLOBAL_REV(no, name, ...) members_[no] = &name;
#define GLOBAL_STR(no, name, ...) members_[no] = &name;
#include "SettingsTable.h"
    // Defaults without marking: the values count as undefined until LoadGlobals.
#define GLOBAL_INT(no, name, ...) name.value_ = name.Default();
#define GLOBAL_VGX(no, name, ...) name.value_ = name.Default();
#define GLOBAL_REV(no, name, ...) name.value_ = name.Default();
#define GLOBAL_STR(no, name, ...) name.Set(name.Default(), 0);
#include "SettingsTable.h"
}

GlobalSettings Globals;

void ResetGlobalMembers(GlobalSettings& globals, int all) {
    for (int i = 0; i < GlobalSettings::kMembers; ++i) {
        GlobalSettingBase& m = globals.Member(i);
        if (all || m.IsResettable()) m.Reset();
    }
}

std::atomic<void (*)(GlobalSettings&)> GlobalsResetHook{nullptr};

void ResetGlobals(GlobalSettings& globals) {
    ResetGlobalMembers(globals, 0);
    if (auto* apply = GlobalsResetHook.load()) apply(globals);
}

bool LoadGlobals(GlobalSettings& globals) {
    GlobalsDirty = 0;
    std::string bytes;
    if (ReadOwnSettingsFile(kGlobalsPath, &bytes) != SettingsRead::Ok) {
        ResetGlobalMembers(globals, 1);
        return false;
    }
    const std::string_view text(bytes);
    size_t pos = 0;
    std::string_view line;
    bool found = false;
    while (GlobalsLine(text, pos, line)) {
        if (line == "[Globals]") {
            found = true;
            break;
        }
    }
    if (!found) {
        ResetGlobalMembers(globals, 1);
        return false;
    }
    for (int i = 0; i < GlobalSettings::kMembers; ++i) globals.Member(i).Read(text, pos);
    return true;
}

namespace {
// The area written as Area while a user area is copied (0: Area as it is).
std::atomic<int32_t> g_area_on_card{0};
}  // namespace

int32_t AreaOnCard() {
    const int32_t pinned = g_area_on_card.load();
    return pinned != 0 ? pinned : static_cast<int32_t>(Globals.Area);
}

void SetAreaOnCard(int32_t area) {
    if (!FRAME_CHECK(area >= 0 && area <= Globals.Area.UpperBound())) return;
    const int32_t before = AreaOnCard();
    g_area_on_card = area;
    if (AreaOnCard() != before) GlobalsDirty = 1;
}

bool SaveGlobals(GlobalSettings& globals, int force) {
    if (!GlobalsDirty && !force) return true;
    // Cleared before the lines are taken, so a change made meanwhile marks it again.
    // A file refused at its load holds what the person stored: it is kept, not written over.
    if (!KeepRefusedSettingsFile(kGlobalsPath)) {
        GlobalsDirty = 1;
        return false;
    }
    GlobalsDirty = 0;
    SettingsFile file;
    file.SettingsFileOpen(kGlobalsPath, plat::Disposition::CreateAlways);
    file.SettingsFileWrite("[Globals]\r\n");
    const int32_t pinned = g_area_on_card.load();
    for (int i = 0; i < GlobalSettings::kMembers; ++i) {
        const GlobalSettingBase& member = globals.Member(i);
        if (pinned != 0 && &member == &globals.Area)
            file.SettingsFileWrite(std::string(member.Name()) + "=" + std::to_string(pinned) + "\r\n");
        else
            member.Write(file);
    }
    if (!file.SettingsFileClose()) {
        GlobalsDirty = 1;
        return false;
    }
    return true;
}

}  // namespace frame
