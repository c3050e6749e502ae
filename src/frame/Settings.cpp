// The settings record: its member table, descriptors, setters and the five records.
#include "Settings.h"

#include <cstring>
#include <string>

#include "SettingsRows.h"
#include "crt.h"
#include "globals.h"

namespace frame {

namespace {

using namespace setting_rows;

// The default is shared by both boards, so it has to lie inside both pairs of bounds; row_sound
// checks this at compile time.
constexpr SettingRow vgx_row(int no, const char* name, int32_t lower, int32_t upper, int32_t def,
                             int32_t vgx_lower, int32_t vgx_upper) {
    SettingRow r = int_row(no, name, lower, upper, def);
    r.vgx_bounds = true;
    r.vgx_lower = vgx_lower;
    r.vgx_upper = vgx_upper;
    return r;
}

// The rows of the settings record, indexed by member number.
constexpr SettingRow kStatusRows[] = {
#define STATUS_INT(no, name, lower, upper, def) int_row(no, #name, lower, upper, def),
#define STATUS_VGX(no, name, lower, upper, def, vgx_lower, vgx_upper) \
    vgx_row(no, #name, lower, upper, def, vgx_lower, vgx_upper),
#define STATUS_STR(no, name, maxlen, def) text_row(no, #name, maxlen, def),
#define STATUS_HEX(no, name, maxlen, def) text_row(no, #name, maxlen, def),
#include "SettingsTable.h"
};

// Every default lies within its bounds (on both boards) and every line fits the line buffers
// of the file format: 60 bytes for a number, 400 for a text, 1100 for a hex text.
constexpr bool row_sound(const SettingRow& r) {
    // A null text marks a number row; only text rows carry a default text.
    if (r.text == nullptr) {
        if (r.def < r.lower || r.def > r.upper || r.lower > r.upper) return false;
        if (r.vgx_bounds && (r.def < r.vgx_lower || r.def > r.vgx_upper)) return false;
        // The 14 is "=", eleven characters for the longest number and "\r\n", so a name of 45
        // gives 59 and leaves one byte for the NUL.
        if (length(r.name) + 14 >= 60) return false;   // "=-2147483648\r\n"
    } else {
        if (length(r.text) > r.maxlen) return false;
        if (400 <= length(r.name) + r.maxlen + 3) return false;
        if (1100 <= length(r.name) + r.maxlen * 2 + 3) return false;
    }
    return true;
}
static_assert(table_sound(kStatusRows, StatusRecord::kMembers, row_sound), "settings record table");

}  // namespace

// ---------------------------------------------------------------- descriptors and setters

void Setting::MarkChanged() { owner_->SetDirty(true); }

// The board flag is read at each call, so the bounds follow bVgxBoard even when it is set after
// the record was built.
int32_t IntSetting::LowerBound() const { return row_.vgx_bounds && bVgxBoard ? row_.vgx_lower : row_.lower; }
int32_t IntSetting::UpperBound() const { return row_.vgx_bounds && bVgxBoard ? row_.vgx_upper : row_.upper; }

// The exchange returns the old value, so storing an equal value leaves the record clean.
void IntSetting::Store(int32_t value) {
    if (value_.exchange(value, std::memory_order_relaxed) != value) MarkChanged();
}

// Skips the clamp; row_sound has already proved the default to be within the bounds of either
// board.
void IntSetting::SetDefault() { Store(row_.def); }

// With bounds 0 to 20, a step from 20 to 21 is stored as 20 again, which Store sees as no change.
int32_t IntSettingSet(IntSetting& member, int32_t value) {
    if (value < member.LowerBound()) {
        value = member.LowerBound();
    } else if (value > member.UpperBound()) {
        value = member.UpperBound();
    }
    member.Store(value);
    return value;
}

StringSetting::StringSetting(const SettingRow& row, StatusRecord* owner)
    : Setting(row, owner), buf_(new char[row.maxlen + 1]()) {}

// A null or over-long text leaves the old value in place, and the caller gets that old text back.
const char* StringSetting::Set(const char* text) {
    if (!FRAME_CHECK(text != nullptr)) return buf_.get();
    const size_t len = strlen(text);
    if (!FRAME_CHECK(len <= MaxLen())) return buf_.get();
    if (strcmp(buf_.get(), text) != 0) {
        // memmove, because the text may be a tail of this same buffer.
        memmove(buf_.get(), text, len + 1);
        MarkChanged();
    }
    return buf_.get();
}

// Needs n <= MaxLen(), which StringSettingCopy ensures. The zero-padded image is built first and
// compared over the whole buffer, so stale bytes behind the NUL count as a change too; a null text
// empties the member.
const char* StringSetting::Copy(const char* text, size_t n) {
    std::string value(MaxLen() + 1, '\0');
    if (text != nullptr) memcpy(value.data(), text, n);
    if (memcmp(buf_.get(), value.data(), value.size()) != 0) {
        memcpy(buf_.get(), value.data(), value.size());
        MarkChanged();
    }
    return buf_.get();
}

void StringSetting::SetDefault() { Set(row_.text); }

void HexStringSetting::SetDefault() { StringSettingCopy(*this, row_.text); }

const char* StringSettingSet(StringSetting& member, const char* text) { return member.Set(text); }

const char* StringSettingCopy(StringSetting& member, const char* text) {
    // strnlen stops at MaxLen(), so the source needs no NUL within that length.
    return member.Copy(text, text != nullptr ? strnlen(text, member.MaxLen()) : 0);
}

// ---------------------------------------------------------------- the record

StatusRecord::StatusRecord()
    : dirty_(false)
#define STATUS_INT(no, name, ...) , name(kStatusRows[no], this)
#define STATUS_VGX(no, name, ...) , name(kStatusRows[no], this)
#define STATUS_STR(no, name, ...) , name(kStatusRows[no], this)
#define STATUS_HEX(no, name, ...) , name(kStatusRows[no], this)
#include "SettingsTable.h"
{
#define STATUS_INT(no, name, ...) members_[no] = &name;
#define STATUS_VGX(no, name, ...) members_[no] = &name;
#define STATUS_STR(no, name, ...) members_[no] = &name;
#define STATUS_HEX(no, name, ...) members_[no] = &name;
#include "SettingsTable.h"
    // Walks members_, so it must come after the table above is filled.
    SettingsReset(*this);
    // Storing the defaults marks the record changed; a fresh record has to start clean.
    dirty_ = false;
}

// Going through the setters marks this record dirty only where a value differs; the other record's
// dirty flag is not taken over.
StatusRecord& StatusRecord::operator=(const StatusRecord& other) {
    if (this == &other) return *this;
#define STATUS_INT(no, name, ...) IntSettingSet(name, other.name);
#define STATUS_VGX(no, name, ...) IntSettingSet(name, other.name);
#define STATUS_STR(no, name, ...) StringSettingSet(name, other.name);
#define STATUS_HEX(no, name, ...) StringSettingSet(name, other.name);
#include "SettingsTable.h"
    return *this;
}

void SettingsReset(StatusRecord& record) {
    for (int i = 0; i < StatusRecord::kMembers; ++i) record.Member(i).SetDefault();
}

StatusRecord status;
StatusRecord SavedSettings[3];
StatusRecord SettingsWorkCopy;

// SettingsWorkCopy is left out: edits there count only once they are assigned to one of these four
// records.
bool SettingsDirty() {
    return status.Dirty() || SavedSettings[0].Dirty() || SavedSettings[1].Dirty() || SavedSettings[2].Dirty();
}

// The stored IconPred is not touched, so it applies again as soon as NoSequicon is off.
int32_t IconPredMode() { return Globals.NoSequicon ? 0xFFFFFF : status.IconPred; }
int32_t WpEngineMode() { return Globals.NoSequicon ? 2 : status.WpEngine; }

}  // namespace frame
