// The key grid of the icon-sequence keyboard: the key record class, the 112 key records of the
// current user area (slot = row * 16 + column, so that a key location byte, row << 4 | column,
// is the slot itself), the icon-to-key table, and the key-definition file KEYS.n that holds
// one "[Row%d,Col%d]" section of Name=value lines per key.
//
// A key record is a small settings record: each of its 16 properties is a descriptor that
// knows its name, its bounds or maximum length and its default, and holds its value. Code
// reads a property directly (`KeyGrid[slot].Icon` reads as an int32_t, `.Label` as a
// NUL-terminated text) and changes one through the setters: KeyIntSet clamps a number to its
// bounds, KeyTextSet refuses an over-long text with the assertion report, KeyTextCopy cuts it.
//
// Reading a section takes each property's line from the lines of that section only (up to
// the next line that begins with "["): a property without a line takes its default, never a
// value from the next key's section. Writing puts a blank in place of every carriage return
// and line feed of a text, so that no value can begin a line of its own in the file.
//
// Threads: the grid is read and changed on the logic thread; the display reads it while it
// draws keys.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "language/elements.h"
#include "language/function_codes.h"

namespace frame {
class SettingsFile;
}

namespace vocab {

constexpr int KEY_SLOTS = 112;          // 7 rows of 16 slots
constexpr int KEY_ICONS = 144;          // icon numbers 0 to 143
constexpr uint8_t NO_KEY = 0;           // the icon-to-key table's entry of an icon no key carries
constexpr int KEY_LINE_MAX = 549;       // the longest line the section reader takes at once
constexpr int KEY_LABEL_MAX = 32;
constexpr int KEY_ICON_NAME_MAX = 8;
constexpr int KEY_CONTENTS_MAX = 240;

// The activity-row element: a key whose contents are exactly these two bytes hosts a
// position of the activity row.
constexpr uint8_t ACT_ROW_LEAD = language::EL_FUNCTION;
constexpr uint8_t ACT_ROW_CODE = FN_ACTIVITY_KEY;

// ---------------------------------------------------------------- descriptors

// One row of the property table.
struct KeyPropertyRow {
    const char* name;
    int32_t lower, upper, def;   // numbers
    uint32_t maxlen;             // texts
};

class KeySection;

// What every property of a key record offers.
class KeyProperty {
public:
    explicit KeyProperty(const KeyPropertyRow& row) : row_(row) {}
    virtual ~KeyProperty() = default;
    KeyProperty(const KeyProperty&) = delete;
    KeyProperty& operator=(const KeyProperty&) = delete;

    // The property's name in the key-definition file.
    const char* Name() const { return row_.name; }
    // Gives the property its default.
    virtual void SetDefault() = 0;
    // Takes the value from the property's line of the section, or the default when the
    // section has none. True when the value is exactly what the line says.
    virtual bool Load(const KeySection& section) = 0;
    // Writes the property's line.
    virtual void Save(frame::SettingsFile& file) const = 0;

protected:
    const KeyPropertyRow& row_;
};

// A number between its bounds.
class KeyIntProperty final : public KeyProperty {
public:
    using KeyProperty::KeyProperty;
    operator int32_t() const { return value_.load(std::memory_order_relaxed); }

    void SetDefault() override;
    bool Load(const KeySection& section) override;
    void Save(frame::SettingsFile& file) const override;
    int32_t LowerBound() const { return row_.lower; }
    int32_t UpperBound() const { return row_.upper; }
    int32_t Default() const { return row_.def; }

private:
    friend int32_t KeyIntSet(KeyIntProperty& property, int32_t value);
    std::atomic<int32_t> value_{0};
};

// A text of at most MaxLen() bytes and its terminator, in a buffer the property owns.
class KeyStringProperty : public KeyProperty {
public:
    explicit KeyStringProperty(const KeyPropertyRow& row);
    operator const char*() const { return buf_.get(); }

    void SetDefault() override;
    bool Load(const KeySection& section) override;
    void Save(frame::SettingsFile& file) const override;
    uint32_t MaxLen() const { return row_.maxlen; }
    const char* Default() const { return ""; }

protected:
    friend const char* KeyTextSet(KeyStringProperty& property, const char* text);
    friend const char* KeyTextCopy(KeyStringProperty& property, const char* text);
    std::unique_ptr<char[]> buf_;
};

// A text that may hold any byte but 0, written as two upper-case hexadecimal digits a byte.
class KeyHexProperty final : public KeyStringProperty {
public:
    using KeyStringProperty::KeyStringProperty;
    void SetDefault() override;
    bool Load(const KeySection& section) override;
    void Save(frame::SettingsFile& file) const override;
};

// Stores the value clamped to the property's bounds; returns it.
int32_t KeyIntSet(KeyIntProperty& property, int32_t value);
// Stores a copy of the text; a text longer than MaxLen() is refused with the assertion
// "len <= MaxLen()" and the property keeps its value. Returns the property's buffer.
const char* KeyTextSet(KeyStringProperty& property, const char* text);
// Stores at most MaxLen() bytes of the text, stopping before a NUL, the rest of the buffer
// zero. Returns the property's buffer.
const char* KeyTextCopy(KeyStringProperty& property, const char* text);

// The lines of one key section as the property readers see them: from the line after the
// section's header up to the next line that begins with "[" or the end of the text.
class KeySection {
public:
    // text: the file text from just behind the header line.
    explicit KeySection(const char* text);
    // The value of the first line of the name ("name=value"), null when there is none.
    const std::string* Find(const char* name) const;

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

// ---------------------------------------------------------------- the key record

class KeyRecord {
public:
    static constexpr int kProperties = 16;

    // Builds the descriptors and the four text buffers; every property takes its default.
    KeyRecord();
    // Copies all 16 values (the texts through their setters, Contents cut to 240 bytes) and
    // the two words around them.
    KeyRecord(const KeyRecord& other);
    KeyRecord& operator=(const KeyRecord& other);
    ~KeyRecord() = default;

    // The properties in member order (the order of their lines in a section).
    KeyProperty& Property(int i) { return *props_[i]; }
    const KeyProperty& Property(int i) const { return *props_[i]; }
    // The key's ColorWord: Color in bits 0 to 23, Transparent in bit 31.
    uint32_t ColorWord() const;

    int32_t lead = 0;
    KeyIntProperty Icon;
    KeyIntProperty Color;
    KeyIntProperty Transparent;
    KeyIntProperty IsDependent;
    KeyIntProperty DependsOn;
    KeyIntProperty Hidden;
    KeyIntProperty bMasked;
    KeyStringProperty Label;
    KeyStringProperty IconFile;
    KeyStringProperty IconName;
    KeyHexProperty Contents;
    KeyIntProperty Font;
    KeyIntProperty FontSize;
    KeyIntProperty Bold;
    KeyIntProperty Italic;
    KeyIntProperty TextColor;
    int32_t trail = 0;

private:
    KeyProperty* props_[kProperties];
};

// The key tables of the current user area.
struct KeysState {
    // The keys of the current user area, the scratch key, and the icon-to-key table (the key
    // location of the key that carries each icon, NO_KEY (0) for none). Location 0, the key in row
    // 0, column 0, is the same byte as the empty entry: read the table through IconKeyLocation.
    KeyRecord KeyGrid[KEY_SLOTS]{};
    KeyRecord SpareKeyRecord{};
    uint8_t IconKeyTable[KEY_ICONS] = {};  // no icon is carried by any key at start
};
extern KeysState keysState;

// SetDefault on all 16 properties.
void KeyResetAll(KeyRecord& key);

// ---------------------------------------------------------------- the key-definition file

// The line reader over text in memory: at the end of the text (no character left) 0;
// otherwise copies the characters up to the next carriage return, at most n, into line (n + 1
// bytes) with a NUL, moves *position past them and past every carriage return and line feed
// that follows, and returns 1. A longer line comes in pieces of n characters.
int SplitLine(char* line, int n, const char** position);

// Writes the section of a key: the header "[Row%d,Col%d]" (row + 1, column + 1) and one line
// per property.
void WriteKeySection(const KeyRecord& key, frame::SettingsFile& file, int row, int column);
// The same for the grid key at slot (SaveKeyDefs loops the grid through it).
void WriteKeySection(int slot, frame::SettingsFile& file, int row, int column);
// Finds the section of (row, column) in the text of a whole key-definition file and loads
// every property from it: 1; 0 when the text holds no such section (the key is unchanged).
int ReadKeySection(KeyRecord& key, const char* text, int row, int column);
// Reads KEYS.n of the current folder into the grid for the current Locations: 1 read, 0
// when the file is missing or cannot be read (every key keeps its defaults then). A key
// without a section gets its defaults and a location icon. Refills the icon-to-key table.
int ReadKeyDefFile(int n);

// Resets the grid to the default keys of the current overlay size (each key named after the
// word for "icon" of the area's language and its number) and marks the key file changed.
void LoadAreaKeys();

// True when grid slot slot (0 to 111) holds exactly the activity-row element.
bool bIsActRowKey(int slot);
// Whether the key state holds a grid key press back (the marks of the key record, the activity
// row or the page's see-through map; second_press: the key was prompted already). Not built
// yet: a placeholder that leaves a "stub" line in the trace. PostKey asks (UI and timer
// threads).
bool VocabHoldsBack(int key, bool second_press);

// ---------------------------------------------------------------- access for other modules

// A grid key's contents ("" for an icon key or a slot outside the grid) and its icon number.
const char* KeyContentsAt(int slot);
int KeyIconAt(int slot);
// Gives a grid key new contents (cut to 240 bytes).
void KeyContentsSet(int slot, const char* contents);
// Enters a key location (row << 4 | column) in the icon-to-key table under an icon (0..143).
void IconKeyTableSet(int icon, int location);
// The location of the grid key that carries an icon (0..143), -1 when none does. An entry of 0
// stands for the key at location 0 only while that key carries the icon.
int IconKeyLocation(int icon);
// The icon name of the grid key that carries an icon; "" when none does.
const char* IconLabel(int icon);
// Appends an icon's name and a blank at end within buffer (size bytes, kept NUL-terminated):
// the sequence-abort icon (242) by its shown name, an icon of a key by the key's icon name;
// what does not fit is cut. The new end.
char* AppendIconName(char* end, char* buffer, size_t size, int icon);

}  // namespace vocab
