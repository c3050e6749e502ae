// Settings files: a settings record is stored as a section of Name=value lines, "[Settings]"
// for the settings in force and "[Settings1]" to "[Settings3]" for the saved copies.
//
// Reading is tolerant: a line ends at CR and every CR and LF after it is skipped, so CR LF,
// CR alone and blank lines are all accepted (LF alone is not a line end); a line longer than
// the reader's buffer is cut, and its rest is read as the next line. The member's line is
// searched from the start of its section, so the order of lines does not matter; the first
// of duplicate lines counts; unknown lines are ignored; a member without a line gets its
// default; numbers are clamped to their bounds.
//
// Writing produces "Name=value" lines ending in CR LF in member order; the whole file is
// written through a temporary file renamed into place.
#include <algorithm>
#include <climits>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Settings.h"
#include "SettingsText.h"
#include "crt.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace frame {

namespace {

// The reader's line buffers: the longest line each kind of member reads at once.
constexpr size_t kNumberLine = 99;   // numbers, and the search for the section header
constexpr size_t kTextLine = 399;    // StringSetting
constexpr size_t kHexLine = 599;     // HexStringSetting

// Reads the line at pos: up to the next CR, at most `limit` characters; then skips every CR
// and LF that follows. False at the end of the text.
bool NextLine(std::string_view text, size_t& pos, size_t limit, std::string_view& line) {
    if (pos >= text.size()) return false;
    const size_t end = std::min(text.size(), pos + limit);
    const void* cr = memchr(text.data() + pos, '\r', end - pos);
    const size_t stop = cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : end;
    line = text.substr(pos, stop - pos);
    pos = stop;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    return true;
}

// The file text as the readers see it: the bytes before the first NUL.
std::string_view ReadableText(const std::string& bytes) {
    const size_t nul = bytes.find('\0');
    return std::string_view(bytes).substr(0, nul);
}

// The slot (0 to 3) of a section header line, -1 for any other line.
int HeaderSlot(std::string_view line) {
    for (int slot = 0; slot <= 3; ++slot) {
        if (line == SettingsHeader(slot)) return slot;
    }
    return -1;
}

char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

// 0 to 15 for '0' to '9' and 'A' to 'F'; every other character counts 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The settings file of the current user area: the character after the first "." of the file
// name becomes the digit of the device-wide Area.
std::string AreaPath(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    const size_t dot = path.find('.', sep == std::string::npos ? 0 : sep + 1);
    if (dot == std::string::npos) return path;
    std::string out = path;
    const char digit = static_cast<char>('0' + static_cast<int32_t>(Globals.Area));
    if (dot + 1 < out.size()) {
        out[dot + 1] = digit;
    } else {
        out += digit;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- sections

// One section of a settings file as the member readers see it: for each reader's line
// length, the value of the first line of each name up to the section's end (the end of the
// text or a line that begins with "[").
class SettingsSection {
public:
    explicit SettingsSection(std::string_view text) : text_(text) {}

    std::optional<std::string_view> Find(std::string_view name, size_t limit) const {
        const auto& lines = Lines(limit);
        const auto it = lines.find(name);
        if (it == lines.end()) return std::nullopt;
        return it->second;
    }

private:
    using LineMap = std::unordered_map<std::string_view, std::string_view>;

    const LineMap& Lines(size_t limit) const {
        for (const auto& [l, map] : maps_) {
            if (l == limit) return map;
        }
        LineMap map;
        size_t pos = 0;
        std::string_view line;
        while (NextLine(text_, pos, limit, line)) {
            if (!line.empty() && line[0] == '[') break;
            const size_t eq = line.find('=');
            if (eq != std::string_view::npos) map.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
        maps_.emplace_back(limit, std::move(map));
        return maps_.back().second;
    }

    std::string_view text_;
    mutable std::vector<std::pair<size_t, LineMap>> maps_;
};

namespace {

// The value of a member's line in the section, read with the given line length; none when
// the section has no line for it, and the member then takes its default.
std::optional<std::string_view> LineOrDefault(Setting& member, const SettingsSection& section, size_t limit) {
    const auto value = section.Find(member.Name(), limit);
    if (!value) member.SetDefault();
    return value;
}

void WriteSection(SettingsFile& file, const StatusRecord& record, int slot) {
    file.SettingsFileWrite(SettingsHeader(slot));
    file.SettingsFileWrite("\r\n");
    for (int i = 0; i < StatusRecord::kMembers; ++i) record.Member(i).Save(file);
}

// Reads one record from its section of the file text; 0 when the header is not there.
int LoadSection(StatusRecord& record, std::string_view text, int slot) {
    const char* header = SettingsHeader(slot);
    size_t pos = 0;
    std::string_view line;
    bool found = false;
    while (NextLine(text, pos, kNumberLine, line)) {
        if (line == header) {
            found = true;
            break;
        }
    }
    if (!found) {
        SettingsReset(record);
        record.SetDirty(true);
        return 0;
    }
    const SettingsSection section(text.substr(pos));
    bool exact = true;
    for (int i = 0; i < StatusRecord::kMembers; ++i) exact = record.Member(i).Load(section) && exact;
    // A member that took its default or a corrected value differs from the file.
    record.SetDirty(!exact);
    return 1;
}

}  // namespace

const char* SettingsHeader(int slot) {
    switch (slot) {
    case 1: return "[Settings1]";
    case 2: return "[Settings2]";
    case 3: return "[Settings3]";
    default: return "[Settings]";
    }
}

// ---------------------------------------------------------------- member lines

bool IntSetting::Load(const SettingsSection& section) {
    const auto value = LineOrDefault(*this, section, kNumberLine);
    if (!value) return false;
    const int32_t number = ParseSettingNumber(*value);
    return IntSettingSet(*this, number) == number;
}

void IntSetting::Save(SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + std::to_string(static_cast<int32_t>(*this)) + "\r\n");
}

bool StringSetting::Load(const SettingsSection& section) {
    const auto value = LineOrDefault(*this, section, kTextLine);
    if (!value) return false;
    const std::string text(*value);
    // A text longer than the member holds (a hand-edited file) is refused: the member keeps
    // its default, and the file is written again with it.
    if (text.size() > MaxLen()) {
        plat::trace("settings", "refused %s: %zu characters, at most %zu", Name(), text.size(),
                    static_cast<size_t>(MaxLen()));
        return false;
    }
    StringSettingSet(*this, text.c_str());
    return text == buf_.get();
}

void StringSetting::Save(SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + buf_.get() + "\r\n");
}

bool HexStringSetting::Load(const SettingsSection& section) {
    const auto value = LineOrDefault(*this, section, kHexLine);
    if (!value) return false;
    StringSettingCopy(*this, HexSettingBytes(*value, MaxLen()).c_str());
    return HexSettingText(buf_.get(), MaxLen()) == *value;
}

void HexStringSetting::Save(SettingsFile& file) const {
    file.SettingsFileWrite(std::string(Name()) + "=" + HexSettingText(buf_.get(), MaxLen()) + "\r\n");
}

// ---------------------------------------------------------------- whole files

int SettingsLoad(StatusRecord& record, const std::string& path, int slot) {
    SettingsReset(record);
    std::string bytes;
    if (ReadSettingsText(path, &bytes) != SettingsRead::Ok) {
        record.SetDirty(true);
        return 0;
    }
    return LoadSection(record, ReadableText(bytes), slot);
}

int SettingsLoadAll(const std::string& path) {
    SettingsReset(status);
    std::string bytes;
    if (ReadOwnSettingsFile(path, &bytes) != SettingsRead::Ok) {
        status.SetDirty(true);
        return 0;
    }
    const std::string_view text = ReadableText(bytes);
    const int result = LoadSection(status, text, 0);
    if (result == 0) return 0;
    for (int slot = 1; slot <= 3; ++slot) {
        SettingsReset(SavedSettings[slot - 1]);
        LoadSection(SavedSettings[slot - 1], text, slot);
    }
    return result;
}

bool SettingsSave(StatusRecord& record, const std::string& path, int slot) {
    if (slot < 1 || slot > 3) slot = 0;
    const std::string target = AreaPath(path);

    // The file's present sections, so that the others are kept as they are.
    std::string bytes;
    const SettingsRead read = ReadSettingsText(target, &bytes);
    if (read == SettingsRead::Failed) {
        plat::trace("settings", "save failed %s (unreadable)", target.c_str());
        return false;
    }
    const std::string_view text = ReadableText(bytes);

    // Chunks of the file: what stands before the first line beginning with "[", then one
    // chunk from each such line to the next.
    struct Chunk {
        size_t begin, end;
        int slot;   // 0 to 3 for a settings section, -1 for anything else
    };
    std::vector<Chunk> chunks;
    chunks.push_back({0, text.size(), -1});
    size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, kNumberLine, line)) {
        if (line.empty() || line[0] != '[') continue;
        const size_t start = static_cast<size_t>(line.data() - text.data());
        chunks.back().end = start;
        chunks.push_back({start, text.size(), HeaderSlot(line)});
    }

    SettingsFile file;
    if (!file.SettingsFileOpen(target, plat::Disposition::CreateAlways)) return false;
    bool placed = false;
    bool at_line_start = true;
    const auto put_section = [&] {
        // The header must begin a line of its own: a line ends only at CR.
        if (!at_line_start) file.SettingsFileWrite("\r\n");
        WriteSection(file, record, slot);
        placed = true;
        at_line_start = true;
    };
    for (const Chunk& c : chunks) {
        if (c.slot == slot) {
            // The slot's section is replaced where it stands; a second one is dropped.
            if (!placed) put_section();
            continue;
        }
        if (!placed && c.slot > slot) put_section();
        if (c.begin == c.end) continue;
        const std::string_view part = text.substr(c.begin, c.end - c.begin);
        file.SettingsFileWrite(part);
        const size_t last = part.find_last_not_of('\n');
        at_line_start = last != std::string_view::npos && part[last] == '\r';
    }
    if (!placed) put_section();
    if (!file.SettingsFileClose()) return false;
    record.SetDirty(false);
    return true;
}

bool SettingsSaveAll(const std::string& path) {
    const std::string target = AreaPath(path);
    // A file refused at its load holds what the person stored: it is kept, not written over.
    if (!KeepRefusedSettingsFile(target)) return false;
    SettingsFile file;
    if (!file.SettingsFileOpen(target, plat::Disposition::CreateAlways)) return false;
    WriteSection(file, status, 0);
    for (int slot = 1; slot <= 3; ++slot) WriteSection(file, SavedSettings[slot - 1], slot);
    if (!file.SettingsFileClose()) return false;
    status.SetDirty(false);
    for (StatusRecord& copy : SavedSettings) copy.SetDirty(false);
    return true;
}

// ---------------------------------------------------------------- the writer

SettingsFile::~SettingsFile() = default;

bool SettingsFile::SettingsFileOpen(const std::string& path, plat::Disposition disposition) {
    m_path = path;
    m_buffer.clear();
    m_open = false;
    if (disposition == plat::Disposition::OpenAlways) {
        const SettingsRead read = ReadSettingsText(path, &m_buffer);
        if (read == SettingsRead::Missing) m_buffer.clear();
        if (read == SettingsRead::Failed) {
            m_buffer.clear();
            return false;
        }
    }
    m_open = true;
    return true;
}

void SettingsFile::SettingsFileWrite(std::string_view text) {
    if (m_open) m_buffer.append(text);
}

bool SettingsFile::SettingsFileClose() {
    if (!m_open) return false;
    m_open = false;
    const bool written = plat::write_file_atomic(m_path, m_buffer);
    // A full or pulled card is no programming error: the caller keeps the settings dirty and
    // tells the user that the save failed.
    if (!written) {
        plat::trace("settings", "save failed %s (%s)", m_path.c_str(), plat::file_error_name(plat::file_last_error()));
    }
    m_buffer.clear();
    return written;
}

// ---------------------------------------------------------------- reading text

SettingsRead ReadSettingsText(const std::string& path, std::string* bytes) {
    bytes->clear();
    plat::File f;
    // A file that cannot be read is damaged input, not a programming error: it is refused with
    // a trace line and the caller goes on with the defaults.
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
        const plat::FileError e = plat::file_last_error();
        if (e == plat::FileError::NotFound || e == plat::FileError::PathNotFound) return SettingsRead::Missing;
        plat::trace("settings", "read failed %s (%s)", path.c_str(), plat::file_error_name(e));
        return SettingsRead::Failed;
    }
    const int64_t size = f.size();
    if (size < 0 || size > kMaxSettingsFileSize) {
        plat::trace("settings", "read failed %s (size %lld)", path.c_str(), static_cast<long long>(size));
        return SettingsRead::Failed;
    }
    bytes->resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes->size()) {
        const int64_t n = f.read(bytes->data() + got, bytes->size() - got);
        if (n < 0) {
            plat::trace("settings", "read failed %s (%s)", path.c_str(), plat::file_error_name(plat::file_last_error()));
            bytes->clear();
            return SettingsRead::Failed;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes->resize(got);
    return SettingsRead::Ok;
}

namespace {

// The whole-file settings refused at their load (upper-cased device paths: the card's names
// are not case-sensitive), so that the save that replaces them sets them aside first even
// when they read well by then.
struct RefusedSettingsFiles {
    std::mutex lock;
    std::set<std::string> paths;
};
RefusedSettingsFiles& Refused() {
    static RefusedSettingsFiles refused;
    return refused;
}

std::string RefusedKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

SettingsRead ReadOwnSettingsFile(const std::string& path, std::string* bytes) {
    const SettingsRead read = ReadSettingsText(path, bytes);
    if (read == SettingsRead::Failed) {
        RefusedSettingsFiles& refused = Refused();
        std::lock_guard<std::mutex> hold(refused.lock);
        refused.paths.insert(RefusedKey(path));
    }
    return read;
}

bool KeepRefusedSettingsFile(const std::string& path) {
    RefusedSettingsFiles& refused = Refused();
    std::lock_guard<std::mutex> hold(refused.lock);
    const std::string key = RefusedKey(path);
    if (refused.paths.count(key) == 0) {
        std::string bytes;
        if (ReadSettingsText(path, &bytes) != SettingsRead::Failed) return true;
    }
    // A folder in the file's place counts as well.
    if (plat::get_attributes(path) == plat::kInvalidAttributes) {
        refused.paths.erase(key);
        return true;
    }
    // The first of NAME.bad, NAME.bad2 .. NAME.bad9 that is free, so that a file kept at an
    // earlier refusal is not replaced; only when all nine are taken is the last one replaced.
    constexpr int kKept = 9;
    auto kept_name = [&path](int n) { return path + (n == 1 ? std::string(".bad") : ".bad" + std::to_string(n)); };
    int n = 1;
    while (n < kKept && plat::get_attributes(kept_name(n)) != plat::kInvalidAttributes) ++n;
    const std::string bad = kept_name(n);
    if (n == kKept) plat::delete_file(bad);
    if (!plat::move_file(path, bad)) {
        plat::trace("settings", "not saved over %s: cannot keep it as %s (%s)", path.c_str(), bad.c_str(),
                    plat::file_error_name(plat::file_last_error()));
        return false;
    }
    plat::trace("settings", "kept %s as %s", path.c_str(), bad.c_str());
    refused.paths.erase(key);
    return true;
}

int32_t ParseSettingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;   // saturate
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string HexSettingText(const char* value, size_t maxlen) {
    std::string out;
    for (size_t i = 0; i < maxlen && value[i] != '\0'; ++i) {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        out += HexDigit(b >> 4);
        out += HexDigit(b & 15);
    }
    return out;
}

std::string HexSettingBytes(std::string_view digits, size_t maxlen) {
    std::string bytes;
    for (size_t i = 0; i < digits.size() && bytes.size() < maxlen; i += 2) {
        const int high = HexValue(digits[i]);
        const int low = i + 1 < digits.size() ? HexValue(digits[i + 1]) : 0;
        const int b = high * 16 + low;
        if (b == 0) break;
        bytes += static_cast<char>(b);
    }
    return bytes;
}

}  // namespace frame
