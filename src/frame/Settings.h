// The settings.
//
// `status` holds every setting that belongs to a vocabulary (pages, speech, scanning, output,
// colours, prediction ...). It is a `StatusRecord`: 177 members in a fixed order (the table in
// SettingsTable.h), each a setting descriptor that knows the member's name in the settings
// file, its bounds or maximum length and its default, and holds the member's value. Code reads
// a setting directly: `status.SpCom` reads as an int32_t, `status.CrntNotebook` as a
// NUL-terminated text. Code changes one only through the setters: `IntSettingSet` clamps a
// number to the member's bounds, `StringSettingSet` refuses an over-long text with the
// assertion report, `StringSettingCopy` cuts it.
//
// Five records live for the whole run: `status`, the three saved copies `SavedSettings[0..2]`
// (slots 1 to 3 of the settings file) and the settings menus' working copy `SettingsWorkCopy`.
// A record is stored in a settings file ("SETTINGS.X" of a user area) as a section of
// Name=value lines: "[Settings]" for `status`, "[Settings1]" to "[Settings3]" for the copies.
//
// `Globals` holds the 47 device-wide settings, kept under "[Globals]" in
// "\Storage Card\Voc\TL.INI" and rewritten only when a value changed or a save is forced.
//
// Every file is written whole to a temporary file beside it and renamed into place, so a save
// that fails or is interrupted leaves the previous file as it was; a failed save is reported
// and the settings stay marked as changed.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace frame {

class StatusRecord;
class GlobalSettings;
class SettingsFile;
class SettingsSection;

// What a descriptor knows of its member: one row of a member table (SettingsTable.h).
struct SettingRow {
    int no;
    const char* name;
    int32_t lower, upper, def;       // numbers
    bool vgx_bounds;                 // bounds vgx_lower..vgx_upper when bVgxBoard is set
    int32_t vgx_lower, vgx_upper;
    bool vgx_default;                // default with bVgxBoard: vgx_rev_def when BoardRevision
    int32_t vgx_rev_def, vgx_def;    // is set, else vgx_def
    bool rev_default;                // default rev_def when BoardRevision is set (either board)
    int32_t rev_def;
    uint32_t maxlen;                 // texts: at most maxlen bytes
    const char* text;                // text default
    bool resettable;                 // device-wide: reset with the resettable members
};

// ---------------------------------------------------------------- the settings record

// What every member of a settings record offers, in the order the record's operations use.
class Setting {
public:
    Setting(const SettingRow& row, StatusRecord* owner) : row_(row), owner_(owner) {}
    virtual ~Setting() = default;
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    // The member's name in the settings file.
    const char* Name() const { return row_.name; }
    // Gives the member its default (numbers without clamping).
    virtual void SetDefault() = 0;
    // Takes the member's value from its line in a section, or its default when the section
    // has no line for it. True when the value is exactly what the line says.
    virtual bool Load(const SettingsSection& section) = 0;
    // Writes the member's line.
    virtual void Save(SettingsFile& file) const = 0;

protected:
    void MarkChanged();
    const SettingRow& row_;
    StatusRecord* owner_;
};

// A numeric member: a signed 32-bit value between its bounds.
class IntSetting final : public Setting {
public:
    using Setting::Setting;
    operator int32_t() const { return value_.load(std::memory_order_relaxed); }

    void SetDefault() override;
    bool Load(const SettingsSection& section) override;
    void Save(SettingsFile& file) const override;
    int32_t LowerBound() const;
    int32_t UpperBound() const;
    int32_t Default() const { return row_.def; }

private:
    friend int32_t IntSettingSet(IntSetting& member, int32_t value);
    void Store(int32_t value);
    std::atomic<int32_t> value_{0};
};

// A text member: at most MaxLen() bytes and a terminating NUL, in a buffer the member owns.
class StringSetting : public Setting {
public:
    StringSetting(const SettingRow& row, StatusRecord* owner);
    operator const char*() const { return buf_.get(); }

    void SetDefault() override;
    bool Load(const SettingsSection& section) override;
    void Save(SettingsFile& file) const override;
    uint32_t MaxLen() const { return row_.maxlen; }
    const char* Default() const { return row_.text; }

protected:
    friend const char* StringSettingSet(StringSetting& member, const char* text);
    friend const char* StringSettingCopy(StringSetting& member, const char* text);
    const char* Set(const char* text);
    const char* Copy(const char* text, size_t n);
    std::unique_ptr<char[]> buf_;
};

// A text member that may hold any byte but 0, stored in the file as hexadecimal digits.
class HexStringSetting final : public StringSetting {
public:
    using StringSetting::StringSetting;
    void SetDefault() override;
    bool Load(const SettingsSection& section) override;
    void Save(SettingsFile& file) const override;
};

// Stores a value clamped to the member's bounds (signed comparisons) and returns it. Every
// numeric change goes through here; a clamped value is stored without any message.
int32_t IntSettingSet(IntSetting& member, int32_t value);
// Stores a copy of the text. A text longer than MaxLen() is refused with the assertion
// "len <= MaxLen()" and the member keeps its value. Returns the member's buffer.
const char* StringSettingSet(StringSetting& member, const char* text);
// Stores at most MaxLen() bytes of the text, stopping before a NUL, and fills the rest of
// the buffer with zero bytes. Never fails. Returns the member's buffer.
const char* StringSettingCopy(StringSetting& member, const char* text);

class StatusRecord {
public:
    static constexpr int kMembers = 177;

    // Builds the descriptors and the text buffers; every member starts at its default.
    StatusRecord();
    ~StatusRecord() = default;
    StatusRecord(const StatusRecord&) = delete;
    // Copies every number (through IntSettingSet) and every text by content (through
    // StringSettingSet).
    StatusRecord& operator=(const StatusRecord& other);

    // The members in member order.
    Setting& Member(int no) { return *members_[no]; }
    const Setting& Member(int no) const { return *members_[no]; }

    // Set when a member's value changed since the record was last loaded or saved.
    bool Dirty() const { return dirty_.load(); }
    void SetDirty(bool dirty) { dirty_.store(dirty); }

private:
    std::atomic<bool> dirty_{false};
    Setting* members_[kMembers];

public:
#define STATUS_INT(no, name, lower, upper, def) IntSetting name;
#define STATUS_VGX(no, name, lower, upper, def, vgx_lower, vgx_upper) IntSetting name;
#define STATUS_STR(no, name, maxlen, def) StringSetting name;
#define STATUS_HEX(no, name, maxlen, def) HexStringSetting name;
#include "SettingsTable.h"
};

// The settings in force.
extern StatusRecord status;
// The three saved copies: SavedSettings[n - 1] is slot n, section "[Settings<n>]".
extern StatusRecord SavedSettings[3];
// The copy the settings menus edit and put back on Cancel.
extern StatusRecord SettingsWorkCopy;

// Gives every member its default, in member order.
void SettingsReset(StatusRecord& record);

// The communication mode (SpCom) in which keys build icon sequences; the other values (0, 1)
// are page modes.
inline constexpr int32_t SPCOM_ICON_SEQUENCE = 2;
// True while `status` is in the icon-sequence communication mode.
inline bool IconSequenceMode() { return status.SpCom == SPCOM_ICON_SEQUENCE; }

// The icon-prediction mode: 0xFFFFFF when the device-wide NoSequicon is on, else IconPred.
int32_t IconPredMode();
// The word-prediction engine: 2 when NoSequicon is on, else WpEngine.
int32_t WpEngineMode();

// ---------------------------------------------------------------- settings files

// The section header of a slot: 1 to 3 give "[Settings1]" to "[Settings3]", any other slot
// "[Settings]".
const char* SettingsHeader(int slot);

// Reads one record from the slot's section of a settings file. The record is reset to its
// defaults first; members without a line keep them. 1 when the section was found and read,
// 0 when the file or the section is missing (the record then holds its defaults).
int SettingsLoad(StatusRecord& record, const std::string& path, int slot);

// Writes one record as the slot's section of the settings file of the current user area: the
// character after the first "." of the file name becomes the digit of the device-wide Area.
// The section replaces the slot's section in the file (or is added to it, or makes a new
// file); the file's other sections stay as they are. True when written; false, with the
// assertion report, when the file could not be written: the old file is untouched and the
// record stays dirty.
bool SettingsSave(StatusRecord& record, const std::string& path, int slot);

// The settings area file in one go: `status` as "[Settings]", then the three saved copies as
// "[Settings1]" to "[Settings3]", written as one new file (the digit of the current user area
// put into the name as for SettingsSave). On success every one of the four records is clean.
// A file refused at its load (or one that cannot be read now) is kept as NAME.bad first
// (KeepRefusedSettingsFile); false, with nothing written, when it cannot be kept.
bool SettingsSaveAll(const std::string& path);
// Reads `status` from "[Settings]" of the file, and when that section is there the three
// saved copies from theirs; the result of the first. The file is read once.
int SettingsLoadAll(const std::string& path);

// True when `status` or a saved copy changed since the settings were last loaded or saved.
bool SettingsDirty();

// The settings-file writer: collects a file's lines and writes the whole file on close,
// through a temporary file renamed into place.
class SettingsFile {
public:
    SettingsFile() = default;
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Starts the file: CreateAlways begins empty (the old file is replaced on close),
    // OpenAlways begins with the file's present bytes so that writes append. False, with
    // the assertion report, when the present file cannot be read.
    bool SettingsFileOpen(const std::string& path, plat::Disposition disposition);
    // Appends text (nothing when the file is not open).
    void SettingsFileWrite(std::string_view text);
    // Writes the whole file and ends the writer. False, with the assertion report and a
    // trace line, when the file could not be written; the old file is then untouched.
    bool SettingsFileClose();
    bool IsOpen() const { return m_open; }

private:
    std::string m_path;
    std::string m_buffer;
    bool m_open = false;
};

// ---------------------------------------------------------------- device-wide settings

// The device-wide settings file.
inline constexpr const char* kGlobalsPath = "\\Storage Card\\Voc\\TL.INI";

// Set when a device-wide value was changed with marking or reset; cleared by LoadGlobals
// before reading and by a SaveGlobals that wrote the file.
extern std::atomic<int32_t> GlobalsDirty;

// What every device-wide member offers.
class GlobalSettingBase {
public:
    explicit GlobalSettingBase(const SettingRow& row) : row_(row) {}
    virtual ~GlobalSettingBase() = default;
    GlobalSettingBase(const GlobalSettingBase&) = delete;
    GlobalSettingBase& operator=(const GlobalSettingBase&) = delete;

    bool IsResettable() const { return row_.resettable; }
    const char* Name() const { return row_.name; }
    // Gives the member its default and marks the settings changed (always).
    virtual void Reset() = 0;
    // Takes the member's value from its line in the "[Globals]" section, which begins at
    // `start` of the file text; resets the member when the section has no line for it.
    virtual void Read(std::string_view text, size_t start) = 0;
    // Writes the member's line.
    virtual void Write(SettingsFile& file) const = 0;

protected:
    const SettingRow& row_;
};

class GlobalSetting final : public GlobalSettingBase {
public:
    using GlobalSettingBase::GlobalSettingBase;
    operator int32_t() const { return value_.load(std::memory_order_relaxed); }

    void Reset() override;
    void Read(std::string_view text, size_t start) override;
    void Write(SettingsFile& file) const override;
    int32_t LowerBound() const { return row_.lower; }
    int32_t UpperBound() const { return row_.upper; }
    // Some defaults depend on the board (bVgxBoard, BoardRevision).
    int32_t Default() const;

private:
    friend int32_t GlobalSettingSet(GlobalSetting& member, int32_t value, int markDirty);
    friend class GlobalSettings;
    std::atomic<int32_t> value_{0};
};

class GlobalStringSetting final : public GlobalSettingBase {
public:
    explicit GlobalStringSetting(const SettingRow& row);
    operator const char*() const { return buf_.get(); }

    void Reset() override;
    void Read(std::string_view text, size_t start) override;
    void Write(SettingsFile& file) const override;
    uint32_t MaxLen() const { return row_.maxlen; }
    const char* Default() const { return row_.text; }

private:
    friend const char* GlobalStringSettingSet(GlobalStringSetting& member, const char* text, int markDirty);
    friend class GlobalSettings;
    const char* Set(const char* text, int markDirty);
    std::unique_ptr<char[]> buf_;
};

// Clamps the value to the member's bounds and stores it; with markDirty, marks the settings
// changed when the stored value changes. Returns the value stored.
int32_t GlobalSettingSet(GlobalSetting& member, int32_t value, int markDirty);
// Stores the text; a text longer than MaxLen() is refused with the assertion
// "len <= MaxLen()". With markDirty, marks the settings changed when the text differs.
// Returns the member's buffer.
const char* GlobalStringSettingSet(GlobalStringSetting& member, const char* text, int markDirty);

class GlobalSettings {
public:
    static constexpr int kMembers = 47;

    // Builds the descriptors and the text buffer; every member starts at its default.
    GlobalSettings();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    GlobalSettingBase& Member(int no) { return *members_[no]; }
    const GlobalSettingBase& Member(int no) const { return *members_[no]; }

private:
    GlobalSettingBase* members_[kMembers];

public:
#define GLOBAL_INT(no, name, reset, lower, upper, def) GlobalSetting name;
#define GLOBAL_VGX(no, name, reset, lower, upper, def, vgx_rev_def, vgx_def) GlobalSetting name;
#define GLOBAL_REV(no, name, reset, lower, upper, def, rev_def) GlobalSetting name;
#define GLOBAL_STR(no, name, reset, maxlen, def) GlobalStringSetting name;
#include "SettingsTable.h"
};

// The device-wide settings.
extern GlobalSettings Globals;

// Reads "\Storage Card\Voc\TL.INI". When the file or its "[Globals]" section is missing,
// every member is reset (which marks the settings changed, so the next save writes the
// file). True when the section was found.
bool LoadGlobals(GlobalSettings& globals);
// Writes the file when the settings changed or force is set; otherwise does nothing. True
// when the file is up to date; false, with the assertion report, when the write failed: the
// old file is untouched and GlobalsDirty stays set. A file refused at its load (or one that
// cannot be read now) is kept as TL.INI.bad first; when it cannot be kept nothing is written.
bool SaveGlobals(GlobalSettings& globals, int force);
// The area TL.INI names while a user area is copied. The copy works in memory under the
// target's number, so Area then names an area that is only half made; with a number set here
// (1 to NUM_USER_AREAS) SaveGlobals writes it as Area instead, and a power loss during the copy
// starts the device in an area that is whole. 0 (the default) writes Area as it is. Marks the
// settings changed when the number written changes, so that the next SaveGlobals writes it.
void SetAreaOnCard(int32_t area);
int32_t AreaOnCard();
// Resets every member (all set) or only the resettable ones, in member order.
void ResetGlobalMembers(GlobalSettings& globals, int all);
// The settings menus' reset: the resettable members, then GlobalsResetHook makes them take
// effect.
void ResetGlobals(GlobalSettings& globals);
// Installed at start-up by the layer above: applies the tone controls and gives the two
// Bluetooth modules their gain pairs after a reset. Null (nothing applied) until then.
extern std::atomic<void (*)(GlobalSettings&)> GlobalsResetHook;

}  // namespace frame
