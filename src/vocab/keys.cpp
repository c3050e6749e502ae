// The key grid: key record descriptors, the 112 key records, the icon-to-key table, the
// key sections of KEYS.n and the default keys of an overlay.
#include "keys.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "activity.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "frame/SettingsText.h"
#include "frame/crt.h"
#include "language/sequicon.h"
#include "page.h"
#include "platform/trace.h"
#include "vocabfiles/VocMask.h"

namespace vocab {

namespace {

// While a key-definition file is read, the texts it holds over their length are counted
// here: a damaged file is reported once, not once for every key it damaged.
thread_local bool t_reading_key_file = false;
// Counts only while t_reading_key_file is set, and ReadKeyDefFile puts it back to 0 for each file.
thread_local int t_refused_texts = 0;

// The properties in member order: name, bounds, default, maximum length.
const KeyPropertyRow kRows[KeyRecord::kProperties] = {
    {"Icon", 0, 143, 0, 0},
    {"Color", 0, 0xFFFFFF, 0xFFFFFF, 0},
    {"Transparent", 0, 1, 1, 0},
    {"IsDependent", 0, 1, 0, 0},
    {"DependsOn", 0, 143, 0, 0},
    {"Hidden", 0, 1, 0, 0},
    {"bMasked", 0, 1, 0, 0},
    {"Label", 0, 0, 0, KEY_LABEL_MAX},
    {"IconFile", 0, 0, 0, KEY_ICON_NAME_MAX},
    {"IconName", 0, 0, 0, KEY_ICON_NAME_MAX},
    {"Contents", 0, 0, 0, KEY_CONTENTS_MAX},
    {"Font", 0, 15, 0, 0},
    {"FontSize", 0, 72, 0, 0},
    {"Bold", 0, 2, 0, 0},
    {"Italic", 0, 2, 0, 0},
    {"TextColor", 0, 0xFFFFFF, 0, 0},
};

// A text as it goes into its line: a line break inside it would end the line early and let
// the rest be read as a line of its own, so each CR and LF is written as a blank.
std::string LineText(const char* value) {
    std::string out = value;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// The header line of a key section.
std::string SectionHeader(int row, int column) {
    // Grid rows and columns count from 0, the file's from 1: row 0, column 3 is written as
    // "[Row1,Col4]".
    char header[40];
    snprintf(header, sizeof header, "[Row%d,Col%d]", row + 1, column + 1);
    return header;
}

// Slots are row * 16 + column, so this checks the array bound, not whether the current grid shows
// the place.
bool InGrid(int slot) { return slot >= 0 && slot < KEY_SLOTS; }

// The value of a property's line in the section; null when the section has none, and the
// property then takes its default.
const std::string* LineOrDefault(KeyProperty& property, const KeySection& section) {
    const std::string* value = section.Find(property.Name());
    if (!value) property.SetDefault();
    return value;
}

}  // namespace

// ---------------------------------------------------------------- descriptors

void KeyIntProperty::SetDefault() { value_.store(row_.def, std::memory_order_relaxed); }

// Out-of-range values are moved to the nearest bound, not refused, and the stored value is
// returned so that a caller can notice the change. Font, for example, ends at 15, so 20 is stored
// and returned as 15.
int32_t KeyIntSet(KeyIntProperty& property, int32_t value) {
    if (value < property.LowerBound()) value = property.LowerBound();
    if (value > property.UpperBound()) value = property.UpperBound();
    property.value_.store(value, std::memory_order_relaxed);
    return value;
}

// True only when the line was there and its number fitted the bounds. A number outside them is
// still stored, clamped, although the result is false.
bool KeyIntProperty::Load(const KeySection& section) {
    const std::string* value = LineOrDefault(*this, section);
    if (!value) return false;
    const int32_t number = frame::ParseSettingNumber(*value);
    return KeyIntSet(*this, number) == number;
}

void KeyIntProperty::Save(frame::SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + std::to_string(static_cast<int32_t>(*this)) + "\r\n");
}

KeyStringProperty::KeyStringProperty(const KeyPropertyRow& row) : KeyProperty(row), buf_(new char[row.maxlen + 1]()) {}

// Text over the limit is refused whole and the old text stays, unlike KeyTextCopy, which cuts it.
// The property's buffer is returned in either case.
const char* KeyTextSet(KeyStringProperty& property, const char* text) {
    if (!FRAME_CHECK(text != nullptr)) return property.buf_.get();
    const size_t len = strlen(text);
    if (len > property.MaxLen()) {
        // Outside a file read each refusal is reported. During one, the short-circuit reaches the
        // counter, and only the refusal that finds it at 0 reports.
        if (!t_reading_key_file || t_refused_texts++ == 0) frame::AssertFailed("len <= MaxLen()", __FILE__, __LINE__);
        return property.buf_.get();
    }
    memmove(property.buf_.get(), text, len + 1);
    return property.buf_.get();
}

// Cuts text at MaxLen and takes null as empty. The rest of the buffer is zeroed because
// KeyHexProperty passes all MaxLen bytes to the hex conversion, where remains of a longer old text
// would otherwise be included. The memmove allows the text to lie in the property's own buffer.
const char* KeyTextCopy(KeyStringProperty& property, const char* text) {
    const size_t size = property.MaxLen() + 1;
    char* buf = property.buf_.get();
    const size_t n = text ? strnlen(text, property.MaxLen()) : 0;
    if (n) memmove(buf, text, n);
    memset(buf + n, 0, size - n);
    return buf;
}

void KeyStringProperty::SetDefault() { KeyTextSet(*this, Default()); }

bool KeyStringProperty::Load(const KeySection& section) {
    const std::string* value = LineOrDefault(*this, section);
    if (!value) return false;
    // An over-long text is refused with the assertion report; the property keeps its default.
    SetDefault();
    KeyTextSet(*this, value->c_str());
    // False when the text was refused, since the buffer then holds the default instead of the
    // line's value.
    return *value == buf_.get();
}

void KeyStringProperty::Save(frame::SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + LineText(buf_.get()) + "\r\n");
}

void KeyHexProperty::SetDefault() { KeyTextCopy(*this, Default()); }

// The bytes are stored first and then converted back to hex for comparison. False therefore means
// that the line does not match what was kept, for instance because it was too long, not that
// nothing was stored. The copy stops at the first zero byte.
bool KeyHexProperty::Load(const KeySection& section) {
    const std::string* value = LineOrDefault(*this, section);
    if (!value) return false;
    KeyTextCopy(*this, frame::HexSettingBytes(*value, MaxLen()).c_str());
    return frame::HexSettingText(buf_.get(), MaxLen()) == *value;
}

void KeyHexProperty::Save(frame::SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + frame::HexSettingText(buf_.get(), MaxLen()) + "\r\n");
}

// The text must start after the section's own header, because the first line beginning with '['
// ends the section. Each line is split at its first '=', so "Label=a=b" gives the name "Label" and
// the value "a=b"; lines without '=' are ignored.
KeySection::KeySection(const char* text) {
    const char* pos = text;
    char line[KEY_LINE_MAX + 1];
    while (SplitLine(line, KEY_LINE_MAX, &pos)) {
        if (line[0] == '[') break;
        const char* eq = strchr(line, '=');
        if (!eq) continue;
        lines_.emplace_back(std::string(line, static_cast<size_t>(eq - line)), std::string(eq + 1));
    }
}

// Names must match exactly, including case, and the first of several equal names wins. The pointer
// lives only as long as the section.
const std::string* KeySection::Find(const char* name) const {
    for (const auto& [n, value] : lines_)
        if (n == name) return &value;
    return nullptr;
}

// ---------------------------------------------------------------- the key record

KeyRecord::KeyRecord()
    : Icon(kRows[0]),
      Color(kRows[1]),
      Transparent(kRows[2]),
      IsDependent(kRows[3]),
      DependsOn(kRows[4]),
      Hidden(kRows[5]),
      bMasked(kRows[6]),
      Label(kRows[7]),
      IconFile(kRows[8]),
      IconName(kRows[9]),
      Contents(kRows[10]),
      Font(kRows[11]),
      FontSize(kRows[12]),
      Bold(kRows[13]),
      Italic(kRows[14]),
      TextColor(kRows[15]),
      props_{&Icon,     &Color,    &Transparent, &IsDependent, &DependsOn, &Hidden, &bMasked, &Label,
             &IconFile, &IconName, &Contents,    &Font,        &FontSize,  &Bold,   &Italic,  &TextColor} {
    // The defaults are set through the property list, so this has to wait until the fields and
    // props_ are built.
    KeyResetAll(*this);
}

// Builds a fresh record first so that props_ points at this record's own fields; copying the
// pointers would tie it to the other record.
KeyRecord::KeyRecord(const KeyRecord& other) : KeyRecord() { *this = other; }

KeyRecord& KeyRecord::operator=(const KeyRecord& other) {
    if (this == &other) return *this;
    lead = other.lead;
    for (int i = 0; i < kProperties; ++i) {
        // The indexes follow the order of props_ and kRows: 7 to 9 are plain texts, 10 is
        // Contents, the others are numbers. The casts rely on this, so adding or moving a property
        // means changing these numbers as well.
        if (i == 10) {
            KeyTextCopy(Contents, other.Contents);
        } else if (i >= 7 && i <= 9) {
            KeyTextSet(static_cast<KeyStringProperty&>(*props_[i]),
                       static_cast<const KeyStringProperty&>(*other.props_[i]));
        } else {
            KeyIntSet(static_cast<KeyIntProperty&>(*props_[i]), static_cast<const KeyIntProperty&>(*other.props_[i]));
        }
    }
    trail = other.trail;
    return *this;
}

// The low 24 bits are the colour and bit 31 is Transparent. A key at its defaults, 0xFFFFFF and 1,
// gives 0x80FFFFFF.
uint32_t KeyRecord::ColorWord() const {
    return (static_cast<uint32_t>(int32_t(Color)) & 0xFFFFFFu) | (int32_t(Transparent) ? 0x80000000u : 0u);
}

// Made by dynamic initialisation: a KeyRecord ties its properties to its fields when built.
KeysState keysState;

void KeyResetAll(KeyRecord& key) {
    for (int i = 0; i < KeyRecord::kProperties; ++i) key.Property(i).SetDefault();
}

// ---------------------------------------------------------------- the key-definition file

int SplitLine(char* line, int n, const char** position) {
    // The line buffer needs n + 1 bytes, and n must be above 0 for the position to advance. With n
    // = 4, "abcdef" followed by CR LF comes out as "abcd" and then "ef". Only a carriage return
    // ends a line, but the run of CR and LF after it is skipped whole, so blank lines between
    // others do not appear.
    const char* p = *position;
    if (p == nullptr || *p == '\0' || n < 0) return 0;
    int len = 0;
    while (len < n && p[len] != '\0' && p[len] != '\r') ++len;
    memcpy(line, p, static_cast<size_t>(len));
    line[len] = '\0';
    p += len;
    // A piece of a longer line ends here; a line ends at its carriage returns and line feeds.
    if (len < n || *p == '\r')
        while (*p == '\r' || *p == '\n') ++p;
    *position = p;
    return 1;
}

void WriteKeySection(const KeyRecord& key, frame::SettingsFile& file, int row, int column) {
    file.SettingsFileWrite(SectionHeader(row, column) + "\r\n");
    for (int i = 0; i < KeyRecord::kProperties; ++i) key.Property(i).Save(file);
}

// The slot chooses the record, while row and column only name the section, so a key can be written
// under a place other than its own.
void WriteKeySection(int slot, frame::SettingsFile& file, int row, int column) {
    if (!FRAME_CHECK(InGrid(slot))) return;
    WriteKeySection(keysState.KeyGrid[slot], file, row, column);
}

// When the header is not found the key is left untouched and 0 is returned; the caller decides on
// defaults.
int ReadKeySection(KeyRecord& key, const char* text, int row, int column) {
    if (!text) return 0;
    const std::string header = SectionHeader(row, column);
    const char* pos = text;
    char line[KEY_LINE_MAX + 1];
    for (;;) {
        if (!SplitLine(line, KEY_LINE_MAX, &pos)) return 0;
        if (header == line) break;
    }
    const KeySection section(pos);
    // The results of Load are not used: a missing, clamped or refused property does not make the
    // section fail.
    for (int i = 0; i < KeyRecord::kProperties; ++i) key.Property(i).Load(section);
    return 1;
}

int ReadKeyDefFile(int n) {
    // Table and keys are cleared before the file is opened, so a failed read leaves default keys
    // and an empty table, not those of the previous file.
    memset(keysState.IconKeyTable, NO_KEY, sizeof keysState.IconKeyTable);
    for (KeyRecord& key : keysState.KeyGrid) KeyResetAll(key);
    int rows = 0, columns = 0;
    GetGridSize(frame::status.Locations, &rows, &columns);

    std::string text;
    const frame::SettingsRead read = frame::ReadSettingsText(KeysFilePath(n), &text);
    if (read != frame::SettingsRead::Ok) {
        plat::trace("keys", "no key definitions %d", n);
        return 0;
    }
    // The readers see the text up to its first NUL.
    text.resize(strnlen(text.c_str(), text.size()));

    // A text over its length keeps the property's default; the first such text of the file
    // raises the report, the others are only counted.
    t_reading_key_file = true;
    t_refused_texts = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int location = row << 4 | column;
            KeyRecord& key = keysState.KeyGrid[row * 16 + column];
            if (!ReadKeySection(key, text.c_str(), row, column)) {
                KeyResetAll(key);
                // For a missing section, a grid of four or more rows treats its top row as the
                // activity row. Icon numbers then start one row lower: location 18 (row 1, column
                // 2) gets icon 2. Smaller grids use the location itself.
                if (rows >= 4) {
                    KeyIntSet(key.Icon, location >= 16 ? location - 16 : 0);
                    if (row == 0) {
                        const char element[3] = {static_cast<char>(ACT_ROW_LEAD), static_cast<char>(ACT_ROW_CODE), 0};
                        KeyTextCopy(key.Contents, element);
                    }
                } else {
                    KeyIntSet(key.Icon, location);
                }
            }
            const int icon = key.Icon;
            // When keys share an icon, the last one read wins. With no sections in a grid of four
            // or more rows, the top-row keys all enter icon 0, and the key at location 16 then
            // replaces them.
            if (icon >= 0 && icon < KEY_ICONS) keysState.IconKeyTable[icon] = static_cast<uint8_t>(location);
        }
    }
    // From here on KeyTextSet reports each over-long text again.
    t_reading_key_file = false;
    if (t_refused_texts) plat::trace("keys", "KEYS.%d: %d texts over their length kept their defaults", n, t_refused_texts);
    return 1;
}

void LoadAreaKeys() {
    // The word for "icon" in the language columns.
    static const char* const kIconWord[] = {"ICON", "Ikon", "IC\xD4NE", "ICONO", "ICONO"};
    memset(keysState.IconKeyTable, NO_KEY, sizeof keysState.IconKeyTable);
    for (KeyRecord& key : keysState.KeyGrid) KeyResetAll(key);
    const int locations = frame::status.Locations;
    const int language = frame::status.Language;
    // A language outside 0 to 4 uses the first word.
    const char* word = kIconWord[language >= 0 && language <= 4 ? language : 0];
    const bool activity_row = locations == 1 || locations == 5 || locations == 7;
    int rows = 0, columns = 0;
    GetGridSize(locations, &rows, &columns);
    int n = 1;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, ++n) {
            const int slot = row << 4 | column;
            KeyRecord& key = keysState.KeyGrid[slot];
            if (!activity_row) {
                KeyIntSet(key.Icon, slot);
                // Slots can run past the icon range, so the bound is tested before the table is
                // written.
                if (slot < KEY_ICONS) keysState.IconKeyTable[slot] = static_cast<uint8_t>(slot);
            } else if (row == 0) {
                // Activity keys get no table entry, because the icon numbers from 0 up belong to
                // the keys one row below.
                KeyIntSet(key.Icon, slot);
                const char element[3] = {static_cast<char>(ACT_ROW_LEAD), static_cast<char>(ACT_ROW_CODE), 0};
                KeyTextCopy(key.Contents, element);
            } else {
                // One row is 16 slots, so the key at slot 37 (row 2, column 5) carries icon 21.
                KeyIntSet(key.Icon, slot - 16);
                keysState.IconKeyTable[slot - 16] = static_cast<uint8_t>(slot);
            }
            char name[KEY_ICON_NAME_MAX + 8];
            // The number counts every key, including those of an activity row: with 8 columns, the
            // first key of the second row gets number 9. KeyTextCopy cuts a name that is too long.
            snprintf(name, sizeof name, "%s_%d", word, n);
            KeyTextCopy(key.IconName, name);
        }
    }
    DbDirty[DIRTY_KEYS] = true;
    vocabfiles::FreeSequenceLists();
}

bool bIsActRowKey(int slot) {
    if (!InGrid(slot)) return false;
    const char* contents = keysState.KeyGrid[slot].Contents;
    // The bytes are compared as unsigned, since a code above 0x7F would be negative where char is
    // signed. The third test makes sure the element stands alone in the contents.
    return static_cast<uint8_t>(contents[0]) == ACT_ROW_LEAD && static_cast<uint8_t>(contents[1]) == ACT_ROW_CODE &&
           contents[2] == '\0';
}

bool VocabHoldsBack(int, bool) {
    plat::trace_stub_once("VocabHoldsBack");
    return false;
}

// ---------------------------------------------------------------- access for other modules

const char* KeyContentsAt(int slot) { return InGrid(slot) ? static_cast<const char*>(keysState.KeyGrid[slot].Contents) : ""; }

// An outside slot gives 0, which is also a real icon number, so the result alone does not show a
// bad slot.
int KeyIconAt(int slot) { return InGrid(slot) ? int32_t(keysState.KeyGrid[slot].Icon) : 0; }

// Over-long contents are cut without a report, and DIRTY_KEYS is not set here.
void KeyContentsSet(int slot, const char* contents) {
    if (!FRAME_CHECK(InGrid(slot))) return;
    KeyTextCopy(keysState.KeyGrid[slot].Contents, contents);
}

// Changes only the table; the Icon of the key at that location stays as it is.
void IconKeyTableSet(int icon, int location) {
    if (!FRAME_CHECK(icon >= 0 && icon < KEY_ICONS)) return;
    if (!FRAME_CHECK(location >= 0 && location < KEY_SLOTS)) return;
    keysState.IconKeyTable[icon] = static_cast<uint8_t>(location);
}

int IconKeyLocation(int icon) {
    if (icon < 0 || icon >= KEY_ICONS) return -1;
    const int location = keysState.IconKeyTable[icon];
    if (location != NO_KEY) return InGrid(location) ? location : -1;
    // An empty entry, or the key at location 0: the table cannot tell them apart, the key can.
    return int32_t(keysState.KeyGrid[0].Icon) == icon ? 0 : -1;
}

// The result points into the key record, so its text changes when the key's IconName does. An icon
// without a key gives an empty text.
const char* IconLabel(int icon) {
    const int location = IconKeyLocation(icon);
    return location < 0 ? "" : static_cast<const char*>(keysState.KeyGrid[location].IconName);
}

char* AppendIconName(char* end, char* buffer, size_t size, int icon) {
    // An end outside the buffer is handed back unchanged and nothing is written.
    if (!end || !buffer || end < buffer || static_cast<size_t>(end - buffer) >= size) return end;
    size_t room = size - static_cast<size_t>(end - buffer) - 1;   // keep the terminating NUL
    const char* name =
        icon == 242 ? language::SequenceAbortText() : (icon >= 0 && icon < 144 ? vocab::IconLabel(icon) : "");
    // At most 8 bytes of the name are taken, fewer when the room runs out.
    size_t n = std::min({strnlen(name, 8), room});
    memcpy(end, name, n);
    end += n;
    // The blank separates this name from the next one and is left out when the name fills the
    // room. "DOG" at the start of a 10-byte buffer gives "DOG " and an end 4 further on; in a
    // 4-byte buffer it gives "DOG" alone.
    if (n < room) *end++ = ' ';
    *end = 0;
    return end;
}

}  // namespace vocab
