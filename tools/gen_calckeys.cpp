// Turns data/calculator_keys.txt, the calculator's keys by key index, into the C++ tables
// apps::CalcKeyChars and apps::CalcKeyFaces (src/apps/calc_engine.h):
//   gen_calckeys INPUT.txt OUTPUT.cpp
// Each row: index | character | label | spoken (data/calculator_keys.txt describes the
// fields). The build stops with "FILE:LINE: error: ..." when a row has the wrong number of
// fields, an index out of order, a character on a row that has none or none on a row that
// needs one, a label longer than 3 bytes, a prompt id outside 1 to 3299, or when the file does
// not hold exactly 32 rows.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 32;         // key indexes 0 to 31
constexpr int kCharacterRows = 29;   // indexes 0 to 28 carry a key character
constexpr size_t kLabelMax = 3;   // "1/x", "x^y", "e^x", "log" ...
constexpr int kMaxPromptId = 3299;

struct Row {
    char character = 0;
    std::string label;
    int label_prompt = 0;
    int spoken = 0;   // prompt id; 0 none, -1 the label itself
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": error: " << what << "\n";
    exit(1);
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "\xHH" is the byte HH, "\s" a blank; every other byte is itself.
std::string Unescape(const std::string& file, int line, const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == 's') {
            out += ' ';
            ++i;
        } else if (i + 3 < s.size() && s[i + 1] == 'x' && isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                   isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            Fail(file, line, "an escape is \\s or \\xHH");
        }
    }
    return out;
}

int PromptId(const std::string& file, int line, const std::string& field) {
    char* end = nullptr;
    const long id = strtol(field.c_str(), &end, 10);
    if (field.empty() || *end || id < 1 || id > kMaxPromptId)
        Fail(file, line, "prompt id \"" + field + "\" is not a number from 1 to 3299");
    return static_cast<int>(id);
}

// The text as a C string literal: printable ASCII as it is, other bytes in octal.
std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            snprintf(b, sizeof b, "\\%03o", c);
            out += b;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_calckeys INPUT.txt OUTPUT.cpp\n";
        return 2;
    }
    const std::string file = argv[1];
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file, 0, "cannot be read");
    std::vector<Row> rows;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(trimmed);
        std::string field;
        while (std::getline(ss, field, '|')) fields.push_back(Trim(field));
        if (fields.size() != 4) Fail(file, line, "a row has four fields separated by \"|\"");
        const int index = static_cast<int>(rows.size());
        if (fields[0] != std::to_string(index)) Fail(file, line, "the row of index " + std::to_string(index) + " is due");
        Row row;
        if (index < kCharacterRows) {
            const std::string c = Unescape(file, line, fields[1]);
            if (c.size() != 1 || c[0] == '\0') Fail(file, line, "the key character is one character");
            row.character = c[0];
        } else if (fields[1] != "none") {
            Fail(file, line, "keys from index 29 on have the character \"none\"");
        }
        if (fields[2].size() > 1 && fields[2][0] == '#') {
            row.label_prompt = PromptId(file, line, fields[2].substr(1));
        } else {
            row.label = Unescape(file, line, fields[2]);
            if (row.label.empty() || row.label.size() > kLabelMax) Fail(file, line, "a label has 1 to 3 bytes");
        }
        if (fields[3] == "label") {
            if (row.label.empty()) Fail(file, line, "\"label\" speaks a label text, and this key has a prompt");
            row.spoken = -1;
        } else if (fields[3] != "-") {
            row.spoken = PromptId(file, line, fields[3]);
        }
        rows.push_back(row);
    }
    if (rows.size() != kRows) Fail(file, line, "the table holds " + std::to_string(rows.size()) + " rows, not 32");

    std::string chars;
    for (int i = 0; i < kCharacterRows; ++i) chars += rows[static_cast<size_t>(i)].character;
    std::ostringstream out;
    out << "// Generated by tools/gen_calckeys.cpp from data/calculator_keys.txt; do not edit.\n"
        << "#include \"apps/calc_engine.h\"\n\nnamespace apps {\n\n"
        << "static_assert(CALC_KEY_CHARS == " << kCharacterRows << " && CALC_KEY_FACES == " << kRows
        << ", \"the generator's row counts differ from apps/calc_engine.h\");\n\n"
        << "const char CalcKeyChars[CALC_KEY_CHARS + 1] = " << Literal(chars) << ";\n\n"
        << "const CalcKeyFace CalcKeyFaces[CALC_KEY_FACES] = {\n";
    for (const Row& r : rows)
        out << "    {" << Literal(r.label) << ", " << r.label_prompt << ", " << r.spoken << "},\n";
    out << "};\n\n}  // namespace apps\n";
    const std::string result = out.str();
    // Written only when it changed, so that an unchanged table compiles nothing again.
    std::ifstream old(argv[2], std::ios::binary);
    std::stringstream old_text;
    old_text << old.rdbuf();
    if (old && old_text.str() == result) return 0;
    std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
    o << result;
    if (!o.flush()) {
        std::cerr << argv[2] << ": error: cannot be written\n";
        return 1;
    }
    return 0;
}
