// Build-time generator of the screen-text tables and the function-code names.
//
//   gen_texts PROMPTS FUNCTIONS OUTPUT HEADER PROMPT_HEADER
//
// Reads the authored screen texts (data/prompts.txt) and key-function names
// (data/functions.txt) and writes a C++ source (OUTPUT) that defines the master tables
// ui::MasterPrompts[3300][6] and ui::MasterFunctionNames[251][6] as 8-bit Latin-1 strings
// (column 0 English, 1 German, 2 French, 3 Spanish, 4 second Spanish variant, 5 null); a
// header (HEADER) with one constant per named function code: "inline constexpr uint8_t
// FN_... = code;", named by the block's "id:" line, with the English name in a comment, and
// for every attribute of the "attr:" lines the list of its codes and a lookup; and a header
// (PROMPT_HEADER) with one constant per named prompt: "inline constexpr int PROMPT_... = id;"
// in namespace ui, named by the block's "id:" line, and ui::NamedPromptIds, every named id.
//
// Input format (both files): blocks of an id line (decimal digits only) followed by the
// lines "en:", "de:", "fr:", "es:" and "es2:", each with one text in double quotes; an
// optional "args: per-language" line; '#' comment lines; blank lines. The files are UTF-8.
// Inside the quotes: \n \r \t \" \\ and \xHH (HH not 00). In the function file every
// code whose English name is not "UNKNOWN" also has an "id:" line with the identifier of its
// constant: "FN_" and then words of capital letters and digits joined by single "_"; any code
// may have one "attr:" line with attribute words separated by blanks (kAttributes below). In
// the prompt file an "id:" line is optional and names the prompt's constant: "PROMPT_" and
// then words as above.
//
// Refused, with "file:line: message" on stderr and exit status 1: malformed lines, a tag
// outside a block or twice in one block, a block missing a language, duplicate ids, ids out
// of range (prompts 3300 and above, function codes 251 and above), characters outside
// Latin-1, invalid UTF-8, raw control characters, bad escapes, malformed printf
// placeholders (and %n), placeholders that differ between the columns of a row (unless the
// block says "args: per-language"), empty prompt texts, function names that are empty in
// some columns only, function codes missing from the function file, an "id:" line that is
// missing for a named code, given for an "UNKNOWN" code, not of the identifier form of its
// file, or the same as another block's, and an "attr:" line in the prompt file, given twice,
// empty, naming an unknown attribute or one attribute twice.
// Both outputs are written to temporary files and renamed into place, and only when all the
// data is good.

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxPrompts = 3300;
constexpr int kFunctionCodes = 251;
constexpr int kLanguages = 5;
constexpr const char* kTags[kLanguages] = {"en", "de", "fr", "es", "es2"};

struct Row {
    int id = -1;
    int line = 0;               // line of the id
    bool per_language = false;  // the columns are filled with different arguments
    std::array<std::string, kLanguages> text;  // Latin-1 bytes
    std::array<bool, kLanguages> seen{};
    std::array<int, kLanguages> text_line{};
    std::string ident;          // the identifier of the id's constant (optional for prompts)
    int ident_line = 0;
    std::vector<std::string> attrs;  // function codes: the words of the "attr:" line
    int attr_line = 0;
};

// The first error ends the run; it carries the place it was found.
struct DataError {
    std::string where;
    std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
    throw DataError{file + ":" + std::to_string(line), message};
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one UTF-8 character starting at s[i] into a Latin-1 byte; advances i.
unsigned char DecodeLatin1(const std::string& s, size_t& i, const std::string& file, int line) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        Fail(file, line, "invalid UTF-8");
    }
    if (i + static_cast<size_t>(extra) >= s.size()) Fail(file, line, "invalid UTF-8 (truncated character)");
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) Fail(file, line, "invalid UTF-8");
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        Fail(file, line, "invalid UTF-8");
    i += static_cast<size_t>(extra) + 1;
    if (cp > 0xFF) {
        char buf[64];
        snprintf(buf, sizeof buf, "character U+%04X is not in Latin-1", static_cast<unsigned>(cp));
        Fail(file, line, buf);
    }
    return static_cast<unsigned char>(cp);
}

// Parses the quoted text that starts at s[pos]; returns its Latin-1 bytes.
std::string ParseQuoted(const std::string& s, size_t pos, const std::string& file, int line) {
    if (pos >= s.size() || s[pos] != '"') Fail(file, line, "text must be in double quotes");
    std::string out;
    size_t i = pos + 1;
    for (;;) {
        if (i >= s.size()) Fail(file, line, "missing closing quote");
        const char c = s[i];
        if (c == '"') break;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            Fail(file, line, "control character in text (write it as an escape)");
        if (c != '\\') {
            out.push_back(static_cast<char>(DecodeLatin1(s, i, file, line)));
            continue;
        }
        if (i + 1 >= s.size()) Fail(file, line, "missing closing quote");
        const char e = s[i + 1];
        i += 2;
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'x': {
            const int hi = i < s.size() ? HexValue(s[i]) : -1;
            const int lo = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
            if (hi < 0 || lo < 0) Fail(file, line, "\\x needs two hex digits");
            const int v = hi * 16 + lo;
            if (v == 0) Fail(file, line, "\\x00 would end the text");
            out.push_back(static_cast<char>(v));
            i += 2;
            break;
        }
        default: Fail(file, line, std::string("unknown escape \\") + e);
        }
    }
    if (!Trim(s.substr(i + 1)).empty()) Fail(file, line, "unexpected characters after the closing quote");
    return out;
}

// The printf conversions of a text, each reduced to its argument kind ("d", "u", "f",
// "c", "s", "p", with a length modifier in front); "%%" is no argument.
std::vector<std::string> Placeholders(const std::string& t, const std::string& file, int line) {
    std::vector<std::string> kinds;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') continue;
        ++i;
        if (i < t.size() && t[i] == '%') continue;
        while (i < t.size() && strchr("-+ #0", t[i]) != nullptr) ++i;
        if (i < t.size() && t[i] == '*') Fail(file, line, "placeholder with '*' width");
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i < t.size() && t[i] == '.') {
            ++i;
            if (i < t.size() && t[i] == '*') Fail(file, line, "placeholder with '*' precision");
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        }
        std::string length;
        while (i < t.size() && strchr("hlLqjzt", t[i]) != nullptr) length.push_back(t[i++]);
        if (i >= t.size()) Fail(file, line, "incomplete placeholder at the end of the text");
        const char c = t[i];
        std::string kind;
        if (c == 'd' || c == 'i') kind = "d";
        else if (strchr("ouxX", c) != nullptr) kind = "u";
        else if (strchr("eEfFgGaA", c) != nullptr) kind = "f";
        else if (c == 'c' || c == 's' || c == 'p') kind = std::string(1, c);
        else if (c == 'n') Fail(file, line, "placeholder %n is not allowed");
        else Fail(file, line, std::string("unknown placeholder %") + length + c);
        kinds.push_back(length + kind);
    }
    return kinds;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& k : v) s += (s.empty() ? "%" : " %") + k;
    return s.empty() ? "none" : s;
}

enum class Kind { Prompts, Functions };

// The name a function code has when it names no function.
constexpr const char* kUnknownName = "UNKNOWN";

// The attributes an "attr:" line of the function file may give a code, each with the
// generated list of its codes and the lookup that answers for one code.
struct Attribute {
    const char* word;    // in the data
    const char* list;    // the generated array of the codes that have it
    const char* lookup;  // the generated lookup
    const char* meaning; // the comment above both
};
constexpr Attribute kAttributes[] = {
    {"system-locked", "SystemLockCodes", "IsSystemLockCode",
     "Refused on the toolbox page outside communication mode while the system lock is on."},
    {"keeps-text-unit", "TextUnitKeepCodes", "KeepsTextUnit",
     "Keep the editing unit that EDIT-MODE chose; every other code and every character set it\n"
     "// back to the character."},
    {"not-a-function", "NotFunctionCodes", "IsNotFunctionByte",
     "Byte values 2 to 249 that a stored message does not treat as a function code."},
    {"text-parameter", "ParamFunctionCodes", "TakesTextParameter",
     "An EL_FUNCTION element of these codes may carry a parenthesised parameter text."},
    {"shows-arguments", "ArgumentShowingCodes", "ShowsArgumentBytes",
     "The display text of an element of these codes shows its argument bytes."},
};

// The prefix of an identifier: "FN_" or "PROMPT_", followed by words of capital letters and
// digits joined by single underscores.
bool ValidIdent(const std::string& id, const std::string& prefix) {
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size()) return false;
    char previous = '_';
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        const char c = id[i];
        if (c == '_') {
            if (previous == '_') return false;
        } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
        previous = c;
    }
    return previous != '_';
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError{path, std::string("cannot open: ") + strerror(errno)};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Checks a finished block and stores it.
void FinishBlock(std::optional<Row>& row, std::map<int, Row>& rows, Kind kind, const std::string& file) {
    if (!row) return;
    Row& r = *row;
    for (int k = 0; k < kLanguages; ++k)
        if (!r.seen[k]) Fail(file, r.line, "id " + std::to_string(r.id) + " has no " + kTags[k] + ": text");
    int empty = 0;
    for (int k = 0; k < kLanguages; ++k)
        if (r.text[k].empty()) ++empty;
    if (kind == Kind::Prompts && empty > 0) {
        for (int k = 0; k < kLanguages; ++k)
            if (r.text[k].empty()) Fail(file, r.text_line[k], std::string("empty ") + kTags[k] + ": text");
    }
    if (kind == Kind::Functions && empty > 0 && empty < kLanguages) {
        for (int k = 0; k < kLanguages; ++k)
            if (r.text[k].empty())
                Fail(file, r.text_line[k],
                     std::string("empty ") + kTags[k] + ": name (a name is empty in every column or in none)");
    }
    if (kind == Kind::Functions && r.ident.empty() && r.text[0] != kUnknownName)
        Fail(file, r.line, "function code " + std::to_string(r.id) + " has a name but no id: line");
    if (kind == Kind::Functions && !r.ident.empty() && r.text[0] == kUnknownName)
        Fail(file, r.ident_line, "function code " + std::to_string(r.id) + " is UNKNOWN and takes no id: line");
    std::array<std::vector<std::string>, kLanguages> args;
    for (int k = 0; k < kLanguages; ++k) args[k] = Placeholders(r.text[k], file, r.text_line[k]);
    if (!r.per_language) {
        for (int k = 1; k < kLanguages; ++k)
            if (args[k] != args[0])
                Fail(file, r.text_line[k],
                     std::string("placeholders of ") + kTags[k] + ": (" + Join(args[k]) + ") differ from en: (" +
                         Join(args[0]) + ")");
    }
    rows.emplace(r.id, r);
    row.reset();
}

std::map<int, Row> Parse(const std::string& file, Kind kind) {
    const std::string data = ReadFile(file);
    const int limit = kind == Kind::Prompts ? kMaxPrompts : kFunctionCodes;
    std::map<int, Row> rows;
    std::map<int, int> first_line;
    std::map<std::string, int> ident_line;  // identifier -> line of its first use
    std::optional<Row> row;
    int line_no = 0;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t.find_first_not_of("0123456789") == std::string::npos) {
            FinishBlock(row, rows, kind, file);
            if (t.size() > 6) Fail(file, line_no, "id " + t + " out of range");
            const int id = std::atoi(t.c_str());
            if (id >= limit)
                Fail(file, line_no,
                     (kind == Kind::Prompts ? "prompt id " : "function code ") + t + " out of range (limit " +
                         std::to_string(limit) + ")");
            if (auto it = first_line.find(id); it != first_line.end())
                Fail(file, line_no, "id " + t + " listed twice (first at line " + std::to_string(it->second) + ")");
            first_line[id] = line_no;
            row = Row{};
            row->id = id;
            row->line = line_no;
            continue;
        }
        const size_t colon = t.find(':');
        if (colon == std::string::npos) Fail(file, line_no, "expected an id, a language line or a comment");
        const std::string tag = t.substr(0, colon);
        if (!row) Fail(file, line_no, "\"" + tag + ":\" outside a block (no id above it)");
        if (tag == "id") {
            const std::string ident = Trim(t.substr(colon + 1));
            const std::string prefix = kind == Kind::Functions ? "FN_" : "PROMPT_";
            if (!row->ident.empty())
                Fail(file, line_no,
                     std::string("second id: line for ") + (kind == Kind::Functions ? "code " : "prompt ") +
                         std::to_string(row->id));
            if (!ValidIdent(ident, prefix))
                Fail(file, line_no,
                     "id \"" + ident + "\" is not " + prefix +
                         " followed by capital letters and digits joined by single _");
            if (auto it = ident_line.find(ident); it != ident_line.end())
                Fail(file, line_no,
                     "id " + ident + " given twice (first at line " + std::to_string(it->second) + ")");
            ident_line[ident] = line_no;
            row->ident = ident;
            row->ident_line = line_no;
            continue;
        }
        if (tag == "attr") {
            if (kind != Kind::Functions) Fail(file, line_no, "attr: lines belong to the function file only");
            if (row->attr_line != 0) Fail(file, line_no, "second attr: line for code " + std::to_string(row->id));
            std::istringstream words(t.substr(colon + 1));
            std::string word;
            while (words >> word) {
                bool known = false;
                for (const Attribute& a : kAttributes) known = known || word == a.word;
                if (!known) Fail(file, line_no, "unknown attribute \"" + word + "\"");
                for (const auto& w : row->attrs)
                    if (w == word) Fail(file, line_no, "attribute " + word + " given twice");
                row->attrs.push_back(word);
            }
            if (row->attrs.empty()) Fail(file, line_no, "attr: line without an attribute");
            row->attr_line = line_no;
            continue;
        }
        if (tag == "args") {
            if (Trim(t.substr(colon + 1)) != "per-language")
                Fail(file, line_no, "the only args: value is per-language");
            row->per_language = true;
            continue;
        }
        int k = 0;
        while (k < kLanguages && tag != kTags[k]) ++k;
        if (k == kLanguages) Fail(file, line_no, "unknown tag \"" + tag + ":\"");
        if (row->seen[k]) Fail(file, line_no, "second " + tag + ": text for id " + std::to_string(row->id));
        size_t q = colon + 1;
        while (q < t.size() && (t[q] == ' ' || t[q] == '\t')) ++q;
        row->text[k] = ParseQuoted(t, q, file, line_no);
        row->seen[k] = true;
        row->text_line[k] = line_no;
    }
    FinishBlock(row, rows, kind, file);
    if (kind == Kind::Functions) {
        for (int c = 0; c < kFunctionCodes; ++c)
            if (rows.find(c) == rows.end())
                Fail(file, line_no, "function code " + std::to_string(c) + " is missing");
    }
    return rows;
}

// A C++ string literal of Latin-1 bytes: printable ASCII as it is, everything else as a
// three-digit octal escape (which never swallows a following digit).
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '?') {
            out += "\\?";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

// A text quoted for a comment: as a literal, with line breaks written "\n".
std::string CommentText(const std::string& text) {
    std::string out = "\"";
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from)) {
        const std::string part = Literal(text.substr(from, at - from));
        out += part.substr(1, part.size() - 2) + "\\n";
    }
    const std::string rest = Literal(text.substr(from));
    return out + rest.substr(1);
}

void EmitTable(std::ostream& out, const char* name, const char* size, int count, const std::map<int, Row>& rows) {
    out << "const char* const " << name << "[" << size << "][TEXT_COLUMNS] = {\n";
    for (int id = 0; id < count; ++id) {
        const auto it = rows.find(id);
        out << "    /* " << id << " */ {";
        for (int k = 0; k < kLanguages; ++k) out << (it == rows.end() ? "\"\"" : Literal(it->second.text[k])) << ", ";
        out << "nullptr},\n";
    }
    out << "};\n\n";
}

std::string TablesSource(const std::map<int, Row>& prompts, const std::map<int, Row>& functions) {
    std::ostringstream out;
    out << "// Generated by gen_texts from data/prompts.txt and data/functions.txt. Do not edit.\n"
        << "// Columns: English, German, French, Spanish, second Spanish variant, null.\n"
        << "#include \"ui/texts.h\"\n\n"
        << "namespace ui {\n\n"
        << "static_assert(MAX_PROMPTS == " << kMaxPrompts << " && FUNCTION_CODES == " << kFunctionCodes
        << " && TEXT_COLUMNS == " << kLanguages + 1 << ", \"the generator's table sizes differ from ui/texts.h\");\n\n";
    EmitTable(out, "MasterPrompts", "MAX_PROMPTS", kMaxPrompts, prompts);
    EmitTable(out, "MasterFunctionNames", "FUNCTION_CODES", kFunctionCodes, functions);
    out << "}  // namespace ui\n";
    return out.str();
}

std::string FunctionCodesHeader(const std::map<int, Row>& functions) {
    std::ostringstream out;
    out << "// Generated by gen_texts from data/functions.txt. Do not edit.\n"
        << "// The function codes of stored messages, one constant per code that names a key function,\n"
        << "// with the English name of the code (a \"-\" marks where a key label may break), and the\n"
        << "// lists of the codes that have each attribute of the data, with one lookup each.\n"
        << "#pragma once\n"
        << "#include <cstdint>\n\n";
    for (const auto& [code, row] : functions)
        if (!row.ident.empty())
            out << "inline constexpr uint8_t " << row.ident << " = " << code << ";  // " << CommentText(row.text[0])
                << "\n";
    for (const Attribute& a : kAttributes) {
        std::vector<int> codes;
        for (const auto& [code, row] : functions)
            for (const auto& w : row.attrs)
                if (w == a.word) codes.push_back(code);
        out << "\n// " << a.meaning << "\n"
            << "inline constexpr uint8_t " << a.list << "[" << (codes.empty() ? 1 : codes.size()) << "] = {";
        for (size_t i = 0; i < codes.size(); ++i) out << (i % 16 == 0 ? "\n    " : " ") << codes[i] << ",";
        out << (codes.empty() ? "0" : "\n") << "};\n"
            << "constexpr bool " << a.lookup << "(int code) {\n";
        if (codes.empty()) {
            out << "    return code < 0;\n";
        } else {
            out << "    for (uint8_t c : " << a.list << ")\n"
                << "        if (c == code) return true;\n"
                << "    return false;\n";
        }
        out << "}\n";
    }
    return out.str();
}

std::string PromptIdsHeader(const std::map<int, Row>& prompts) {
    std::ostringstream out;
    out << "// Generated by gen_texts from data/prompts.txt. Do not edit.\n"
        << "// The prompt ids the program uses by name, each with its English text: the \"id:\" lines of\n"
        << "// the screen texts. Every id here has a text in all five columns of the screen-text table.\n"
        << "#pragma once\n\n"
        << "namespace ui {\n\n";
    std::vector<int> named;
    for (const auto& [id, row] : prompts)
        if (!row.ident.empty()) {
            out << "inline constexpr int " << row.ident << " = " << id << ";  // " << CommentText(row.text[0]) << "\n";
            named.push_back(id);
        }
    out << "\n// Every id above, in the order of the ids.\n"
        << "inline constexpr int NamedPromptIds[" << (named.empty() ? 1 : named.size()) << "] = {";
    for (size_t i = 0; i < named.size(); ++i) out << (i % 12 == 0 ? "\n    " : " ") << named[i] << ",";
    out << (named.empty() ? "0" : "\n") << "};\n\n"
        << "}  // namespace ui\n";
    return out.str();
}

// Writes every file to a temporary file first and renames them into place only when all
// were written, so that a failure leaves the previous outputs as they were.
void WriteOutputs(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> written;
    auto remove_written = [&] {
        for (const auto& tmp : written) std::remove(tmp.c_str());
    };
    for (const auto& [path, content] : files) {
        const std::string tmp = path + ".tmp";
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            remove_written();
            throw DataError{tmp, std::string("cannot create: ") + strerror(errno)};
        }
        written.push_back(tmp);
        f << content;
        f.flush();
        if (!f) {
            remove_written();
            throw DataError{tmp, "write failed"};
        }
    }
    for (const auto& [path, content] : files) {
        const std::string tmp = path + ".tmp";
        if (std::rename(tmp.c_str(), path.c_str()) != 0) {
            const int error = errno;
            remove_written();
            throw DataError{path, std::string("cannot rename the new file into place: ") + strerror(error)};
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s PROMPTS FUNCTIONS OUTPUT HEADER PROMPT_HEADER\n", argc > 0 ? argv[0] : "gen_texts");
        return 2;
    }
    try {
        const auto prompts = Parse(argv[1], Kind::Prompts);
        const auto functions = Parse(argv[2], Kind::Functions);
        WriteOutputs({{argv[3], TablesSource(prompts, functions)},
                      {argv[4], FunctionCodesHeader(functions)},
                      {argv[5], PromptIdsHeader(prompts)}});
    } catch (const DataError& e) {
        fprintf(stderr, "%s: error: %s\n", e.where.c_str(), e.message.c_str());
        return 1;
    }
    return 0;
}
