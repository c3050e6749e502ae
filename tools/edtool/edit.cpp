// edtool edit: standard input's lines through one editor, then its state.
//
// Input lines: "fn CODE" carries out an editor function code (not the two menus), "sel A B" sets the
// selection (anchor A, caret B; -1 for B is the text's end), any other line is text added at
// the caret, with the escapes \r \n \t \\ and \xHH. Each line is one undo step (UNDO opens none).
// Output: text "..." (UTF-8, \" \\ \r \n escaped), caret N, selection A B (or none), lines S...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "frame/crt.h"
#include "language/function_codes.h"
#include "ui/Editor.h"
#include "edtool.h"

namespace edtool {

namespace {

// UTF-8 to Latin-1: characters above 0xFF become '?'; the escapes are read.
std::string to_latin1(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c == '\\' && i + 1 < in.size()) {
            const char e = in[i + 1];
            if (e == 'r' || e == 'n' || e == 't' || e == '\\') {
                out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
                i += 2;
                continue;
            }
            if (e == 'x' && i + 3 < in.size() && isxdigit(static_cast<unsigned char>(in[i + 2])) &&
                isxdigit(static_cast<unsigned char>(in[i + 3]))) {
                out += static_cast<char>(strtol(in.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 4;
                continue;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        size_t j = i + 1;
        for (; extra > 0 && j < in.size() && (static_cast<unsigned char>(in[j]) & 0xC0) == 0x80; --extra, ++j)
            code = code << 6 | (static_cast<unsigned char>(in[j]) & 0x3F);
        out += code <= 0xFF && extra == 0 && j > i + 1 ? static_cast<char>(code) : '?';
        i = j;
    }
    return out;
}

std::string to_utf8_escaped(const char* text, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 0x80) out += static_cast<char>(c);
        else out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// An editor function code, as the key-function dispatcher carries it out: a new undo step
// first (but for UNDO). False for a code that is not the editor's, and for the two menus,
// which need the screen.
bool run_function(int code) {
    if (code == FN_EDIT_MENU || code == FN_FIND_AND_REPLACE) return false;
    if (code != FN_UNDO) ui::EditorNewUndoStep(ui::edState.crntedit);
    return ui::EditorFunction(code);
}

}  // namespace

int Edit(int argc, char** argv) {
    int kind = ui::EDIT_WORKSPACE;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--kind") != 0 || i + 1 >= argc) return Usage();
        const std::string k = argv[++i];
        if (k == "workspace" || k == "0") kind = ui::EDIT_WORKSPACE;
        else if (k == "notebook" || k == "1") kind = ui::EDIT_NOTEBOOK;
        else if (k == "entry" || k == "3") kind = ui::EDIT_ENTRY;
        else return Usage();
    }
    frame::bReportingOff = 1;
    const int capacity = kind == ui::EDIT_WORKSPACE ? ui::WORKSPACE_MAX_LEN
                         : kind == ui::EDIT_NOTEBOOK ? ui::NOTEBOOK_MAX_LEN
                                                     : ui::EDIT_INSERT_BUFSIZE - 1;
    ui::Editor* ed = new ui::Editor(kind, capacity, nullptr);
    if (kind == ui::EDIT_WORKSPACE) ui::edState.workspace = ed;
    if (kind == ui::EDIT_NOTEBOOK) ui::edState.notebook = ed;
    ui::edState.crntedit = ed;

    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int a = 0, b = 0;
        char tail = 0;
        if (line.rfind("fn ", 0) == 0) {
            char* end = nullptr;
            const long code = strtol(line.c_str() + 3, &end, 10);
            if (end == line.c_str() + 3 || *end || code < 0 || code > 255) {
                fprintf(stderr, "edtool: bad function line: %s\n", line.c_str());
                status = 1;
            } else if (!run_function(static_cast<int>(code))) {
                fprintf(stderr, "edtool: function %ld is not an editor function\n", code);
                status = 1;
            }
        } else if (line.rfind("sel ", 0) == 0 && sscanf(line.c_str() + 4, "%d %d %c", &a, &b, &tail) == 2) {
            ui::EditorNewUndoStep(ed);
            ui::EditorSetSelection(ed, a, b);
        } else {
            ui::EditorNewUndoStep(ed);
            const std::string text = to_latin1(line);
            ui::EditorAddTextN(ed, text.data(), static_cast<int>(text.size()));
        }
    }

    printf("text \"%s\"\n", to_utf8_escaped(ed->m_pText, ed->m_iTextLen).c_str());
    printf("caret %d\n", ed->m_iCaretLoc);
    if (ed->m_iSelAnchor == -1)
        printf("selection none\n");
    else
        printf("selection %d %d\n", ed->m_iSelAnchor, ed->m_iCaretLoc);
    printf("lines");
    for (int i = 0; i < ed->m_iLines; ++i) printf(" %d", ed->m_piLineStart[i]);
    printf("\n");
    ui::edState.crntedit = nullptr;
    ui::edState.workspace = ui::edState.notebook = nullptr;
    delete ed;
    return status;
}

}  // namespace edtool
