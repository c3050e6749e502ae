// Notebooks: names and paths, opening with the backup check, saving, closing, the autosave
// copy and its writer thread, the editor switch, sending and speaking the text.
#include "notebook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/serial.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "language/function.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

namespace apps {

std::atomic<int32_t> bNotebookReadOnly{0};

namespace {

// The view and selection each info file holds: the info file as last read or written, and the
// backup info as the autosave last wrote it (none until the first autosave after an open or a
// save). Each is written when the editor moved since that file was written.
NotebookInfo g_nb_info;
NotebookInfo g_nb_backup_info;
bool g_nb_backup_info_written = false;
uint32_t g_nb_saved_sum = 0;       // NotebookChecksum as last loaded or saved

// The autosave: the timer raises the flag; the logic thread fills the buffer and hands it to
// the writer through the event; the writer clears g_nb_writing when the backup is written.
int g_nb_timer = -1;
std::atomic<bool> g_nb_autosave_due{false};
std::atomic<bool> g_nb_writing{false};
std::atomic<bool> g_nb_writer_stop{false};
std::vector<char> g_nb_buffer;
size_t g_nb_buffer_len = 0;
std::string g_nb_buffer_path;
std::string g_nb_buffer_name;
plat::Event* g_nb_event = nullptr;
plat::Thread* g_nb_writer = nullptr;

// CRC-32 tables for eight bytes a step: table 0 is the byte-wise one, table k the CRC of a byte
// followed by k zero bytes. The autosave tick runs the CRC over up to 1,000,000 characters on the
// logic thread, so it must take well under its 5 ms.
uint32_t g_crc_table[8][256];
bool g_crc_ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_crc_table[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (int t = 1; t < 8; ++t) g_crc_table[t][i] = g_crc_table[0][g_crc_table[t - 1][i] & 0xFF] ^ (g_crc_table[t - 1][i] >> 8);
    return true;
}();

void notebook_refuse(int prompt) {
    device::Rasp();
    language::SetSystemMessage(ui::TXT[prompt]);
}

int notebook_area() { return vocab::CurrentArea(); }

NotebookInfo editor_info() {
    NotebookInfo i;
    if (!ui::edState.notebook) return i;
    i.top = ui::edState.notebook->m_iTopLine >= 0 && ui::edState.notebook->m_iTopLine < ui::edState.notebook->m_iLines
                ? ui::edState.notebook->m_piLineStart[ui::edState.notebook->m_iTopLine]
                : 0;
    int beg = 0, end = 0;
    ui::EditorGetSelection(ui::edState.notebook, &beg, &end, false);
    i.anchor = beg;
    i.caret = end;
    return i;
}

// Writes the info file (or the backup info) when the editor's view or selection moved since
// that file was last written.
void notebook_write_info(const char* name, bool backup) {
    const NotebookInfo now = editor_info();
    if (backup) {
        if (g_nb_backup_info_written && now == g_nb_backup_info) return;
        g_nb_backup_info = now;
        g_nb_backup_info_written = true;
    } else {
        if (now == g_nb_info) return;
        g_nb_info = now;
    }
    const std::string path = NotebookInfoPath(name, -1, backup);
    const std::string folder = NotebookFolder(-1) + "Info";
    if (plat::get_attributes(folder) == plat::kInvalidAttributes) plat::create_directory(folder);
    if (path.empty() || !plat::write_file_atomic(path, NotebookInfoEncode(now)))
        plat::trace("notebook", "info not written \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
}

void delete_forced(const std::string& path) {
    if (path.empty()) return;
    plat::set_attributes(path, plat::kAttrNormal);
    plat::delete_file(path);
}

// The backup check at the start of every open: Yes moves the backups into place (the new files
// are moved in before the old ones go, so a failure loses neither), No deletes them.
void notebook_backup_check(const char* name) {
    const std::string text = NotebookPath(name, -1, false), backup = NotebookPath(name, -1, true);
    if (text.empty() || !plat::file_exists(backup)) return;
    const std::string info = NotebookInfoPath(name, -1, false), info_backup = NotebookInfoPath(name, -1, true);
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question, ui::TXT[ui::PROMPT_NOTEBOOK_NEWER_BACKUP_Q], name);
    const bool yes = frame::bHalted.load() || ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES;
    if (!yes) {
        delete_forced(backup);
        delete_forced(info_backup);
        return;
    }
    std::string bytes;
    if (!plat::read_file(backup, &bytes)) return;
    plat::set_attributes(text, plat::kAttrNormal);
    if (!plat::write_file_atomic(text, bytes)) {
        plat::trace("notebook", "restore failed \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
        return;
    }
    plat::trace("notebook", "restore \"%s\" %zu", plat::trace_quoted(name, {.latin1 = true}).c_str(), bytes.size());
    delete_forced(backup);
    std::string info_bytes;
    if (plat::read_file(info_backup, &info_bytes) && plat::write_file_atomic(info, info_bytes)) delete_forced(info_backup);
}

// Makes the notebook editor (or the workspace) the current one.
void notebook_make_current(bool notebook) {
    if (!ui::edState.notebook || !ui::edState.workspace) return;
    ui::Editor* ed = notebook ? ui::edState.notebook : ui::edState.workspace;
    if (ui::edState.crntedit == ed) return;
    ui::EditorMakeCurrent(ed);
    frame::IntSettingSet(frame::status.WhichEdit, notebook ? 1 : 0);
}

void forget_return_page() { vocab::pageState.ReturnPage = -1; }

// The settings are stored as soon as the open notebook changes, not only at a clean stop: after
// a crash the next start must find the notebook that was open and offer its backup. Only what
// the notebook owns changes in the stored section; the rest of the record in force (the page a
// menu or a name entry shows at this moment) waits for the next full save. A file without the
// section yet takes the whole record.
void notebook_store_settings() {
    std::string path = vocab::DbFilePath("SETTINGS.X");
    path.back() = static_cast<char>('0' + vocab::CurrentArea());
    auto stored = std::make_unique<frame::StatusRecord>();
    if (frame::SettingsLoad(*stored, path, 0) == 1) {
        frame::StringSettingSet(stored->CrntNotebook, frame::status.CrntNotebook);
        frame::IntSettingSet(stored->WhichEdit, frame::status.WhichEdit);
    } else {
        *stored = frame::status;
    }
    if (!frame::SettingsSave(*stored, path, 0)) plat::trace("notebook", "settings not stored");
}

void notebook_timer_tick() { g_nb_autosave_due = true; }

int notebook_writer_body() {
    while (!g_nb_writer_stop.load() && !frame::StopFlag.load()) {
        if (g_nb_event->wait(1000) != plat::kWaitObject0) continue;
        if (!g_nb_writing.load()) continue;
        const bool ok = plat::write_file_atomic(g_nb_buffer_path, g_nb_buffer.data(), g_nb_buffer_len);
        plat::trace("notebook", "autosave%s \"%s\" %zu", ok ? "" : " failed", plat::trace_quoted(g_nb_buffer_name, {.latin1 = true}).c_str(), g_nb_buffer_len);
        g_nb_writing = false;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- names, paths, info

bool NotebookNameValid(const char* name) {
    if (!name || !name[0]) return false;
    const size_t n = strlen(name);
    if (n > static_cast<size_t>(NOTEBOOK_NAME_MAX)) return false;
    if (!plat::valid_data_name(name)) return false;
    bool only_dots = true;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '*' || c == '?' || c == ':' || c == '"' || c == '<' || c == '>' || c == '|' || c == 127) return false;
        if (c != '.' && c != ' ') only_dots = false;
    }
    return !only_dots;
}

std::string NotebookFolder(int area) {
    char path[64];
    snprintf(path, sizeof path, "\\Storage Card\\Notebooks\\%d\\", area < 1 ? notebook_area() : area);
    return path;
}

namespace {
std::string notebook_build_path(const char* name, int area, const char* sub, const char* ext) {
    if (!NotebookNameValid(name)) return {};
    const std::string path = NotebookFolder(area) + sub + name + "." + ext;
    if (path.size() >= 261) return {};
    return path;
}
}  // namespace

std::string NotebookPath(const char* name, int area, bool backup) {
    return notebook_build_path(name, area, "", backup ? "tmp" : "txt");
}

std::string NotebookInfoPath(const char* name, int area, bool backup) {
    return notebook_build_path(name, area, "Info\\", backup ? "tmp" : "nif");
}

bool NotebookInfoDecode(const std::string& bytes, int text_len, NotebookInfo* info) {
    if (bytes.size() != 12) return false;
    int32_t v[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t u = 0;
        for (int b = 3; b >= 0; --b) u = u << 8 | static_cast<uint8_t>(bytes[i * 4 + b]);
        v[i] = static_cast<int32_t>(u);
        if (v[i] < 0 || v[i] > text_len) return false;
    }
    info->top = v[0];
    info->anchor = v[1];
    info->caret = v[2];
    return true;
}

std::string NotebookInfoEncode(const NotebookInfo& info) {
    std::string out(12, '\0');
    const int32_t v[3] = {info.top, info.anchor, info.caret};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<char>(static_cast<uint32_t>(v[i]) >> (8 * b) & 0xFF);
    return out;
}

uint32_t NotebookChecksum(const char* text, size_t length) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint32_t c = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const uint32_t lo = c ^ (p[i] | p[i + 1] << 8 | p[i + 2] << 16 | static_cast<uint32_t>(p[i + 3]) << 24);
        const uint32_t hi = p[i + 4] | p[i + 5] << 8 | p[i + 6] << 16 | static_cast<uint32_t>(p[i + 7]) << 24;
        c = g_crc_table[7][lo & 0xFF] ^ g_crc_table[6][lo >> 8 & 0xFF] ^ g_crc_table[5][lo >> 16 & 0xFF] ^
            g_crc_table[4][lo >> 24] ^ g_crc_table[3][hi & 0xFF] ^ g_crc_table[2][hi >> 8 & 0xFF] ^
            g_crc_table[1][hi >> 16 & 0xFF] ^ g_crc_table[0][hi >> 24];
    }
    for (; i < length; ++i) c = g_crc_table[0][(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {
uint32_t editor_checksum() {
    return ui::edState.notebook ? NotebookChecksum(ui::edState.notebook->m_pText, static_cast<size_t>(ui::edState.notebook->m_iTextLen)) : 0;
}
}  // namespace

std::vector<std::string> NotebookList(int area) {
    std::vector<std::string> names;
    const std::string pattern = NotebookFolder(area) + "*.txt";
    if (pattern.size() >= 99) return names;
    for (const plat::FindEntry& e : plat::find_files(pattern)) {
        if (e.is_directory() || !e.exact_name) continue;
        const size_t dot = e.name.rfind('.');
        const std::string name = e.name.substr(0, dot);
        if (name.size() >= 31 || !NotebookNameValid(name.c_str())) continue;
        names.push_back(name);
        if (names.size() >= static_cast<size_t>(NOTEBOOKS_MAX)) break;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return frame::stricmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

int NotebookCount(int area) { return static_cast<int>(NotebookList(area).size()); }

// ---------------------------------------------------------------- open, save, close

bool NotebookIsOpen() { return frame::status.CrntNotebook[0] != 0; }

int NotebookOpen(const char* name, int keep_view) {
    if (!ui::edState.notebook || !NotebookNameValid(name)) return 0;
    const std::string own(name);   // name may be CrntNotebook itself
    ui::EditorBeginUpdate();
    notebook_backup_check(own.c_str());
    const std::string path = NotebookPath(own.c_str(), -1, false);
    plat::File file = plat::open_file(path, plat::kFileRead, plat::Disposition::OpenExisting);
    if (!file.is_open()) {
        ui::EditorEndUpdate();
        return 0;
    }
    std::string text(NOTEBOOK_TEXT_MAX, '\0');
    size_t got = 0;
    for (;;) {
        const int64_t n = file.read(text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got == text.size()) break;
    }
    text.resize(got);
    // A file longer than the editor holds is shown locked: saving the part shown would lose the rest.
    const bool too_long = file.size() > static_cast<int64_t>(NOTEBOOK_TEXT_MAX);
    file.close();
    const bool other = strcmp(frame::status.CrntNotebook, own.c_str()) != 0;
    frame::StringSettingSet(frame::status.CrntNotebook, own.c_str());
    if (!keep_view) {
        notebook_make_current(true);
        if (ui::MenuActive()) ui::MenuEnd();
    }
    // The text of the notebook open before goes whole, whichever editor is current.
    ui::EditorSetText(ui::edState.notebook, text.data(), static_cast<int>(text.size()));
    std::string info_bytes;
    NotebookInfo info;
    if (plat::read_file(NotebookInfoPath(own.c_str(), -1, false), &info_bytes) &&
        NotebookInfoDecode(info_bytes, ui::edState.notebook->m_iTextLen, &info)) {
        ui::EditorSetSelection(ui::edState.notebook, info.anchor, info.caret);
        g_nb_info = info;
    } else {
        ui::EditorSetSelection(ui::edState.notebook, 0, 0);
        g_nb_info = NotebookInfo{};
    }
    g_nb_backup_info_written = false;
    const uint32_t attributes = plat::get_attributes(path);
    bNotebookReadOnly = too_long || (attributes != plat::kInvalidAttributes && (attributes & plat::kAttrReadOnly)) ? 1 : 0;
    if (too_long) language::SetSystemMessage(ui::TXT[ui::PROMPT_NOTEBOOK_TOO_LONG]);
    forget_return_page();
    g_nb_saved_sum = editor_checksum();
    ui::EditorEndUpdate();
    plat::trace("notebook", "open \"%s\" %zu", plat::trace_quoted(own, {.latin1 = true}).c_str(), text.size());
    if (other) notebook_store_settings();
    return 1;
}

int NotebookSave(int force) {
    if (!ui::edState.notebook || !NotebookIsOpen()) return 1;
    const std::string name = static_cast<const char*>(frame::status.CrntNotebook);
    const uint32_t sum = editor_checksum();
    if (bNotebookReadOnly) {
        // A locked notebook is never written, not even its view.
        g_nb_saved_sum = sum;
        return 1;
    }
    notebook_write_info(name.c_str(), false);
    if (!force && sum == g_nb_saved_sum) return 1;
    if (!force && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_NOTEBOOK_CHANGED_SAVE_Q) != ui::MB_ANSWER_YES) return 0;
    const std::string path = NotebookPath(name.c_str(), -1, false);
    if (path.empty() || !plat::write_file_atomic(path, ui::edState.notebook->m_pText, static_cast<size_t>(ui::edState.notebook->m_iTextLen))) {
        // The text stays unsaved and the backups stay: nothing is lost.
        plat::trace("notebook", "save failed \"%s\" %s", plat::trace_quoted(name, {.latin1 = true}).c_str(), plat::file_error_name(plat::file_last_error()));
        notebook_refuse(ui::PROMPT_NOTEBOOK_NOT_SAVED);
        return -1;
    }
    delete_forced(NotebookPath(name.c_str(), -1, true));
    delete_forced(NotebookInfoPath(name.c_str(), -1, true));
    g_nb_backup_info_written = false;
    g_nb_saved_sum = sum;
    plat::trace("notebook", "save \"%s\" %d", plat::trace_quoted(name, {.latin1 = true}).c_str(), ui::edState.notebook->m_iTextLen);
    return 1;
}

namespace {
// Closes the open notebook as it is, saved or not.
void notebook_close_now() {
    if (ui::edState.notebook) ui::EditorFreeUndo(ui::edState.notebook);
    frame::StringSettingSet(frame::status.CrntNotebook, "");
    bNotebookReadOnly = 0;
    notebook_make_current(false);
    frame::IntSettingSet(frame::status.WhichEdit, 0);
    forget_return_page();
    notebook_store_settings();
}
}  // namespace

int NotebookClose() {
    if (!NotebookIsOpen()) return 1;
    // A text that could not be written stays open, undo steps and all: closing would leave
    // only the last autosave backup of it.
    if (NotebookSave(0) < 0) return 0;
    notebook_close_now();
    return 1;
}

void NotebookStoreSettings() { notebook_store_settings(); }

int NotebookFlush(int ask) {
    if (NotebookIsOpen()) return NotebookSave(ask ? 0 : 1) >= 0 ? 1 : 0;
    frame::IntSettingSet(frame::status.WhichEdit, 0);
    frame::StringSettingSet(frame::status.CrntNotebook, "");
    return 1;
}

void NotebookPowerOff() {
    if (!NotebookIsOpen() || !ui::edState.notebook || bNotebookReadOnly) return;
    if (editor_checksum() != g_nb_saved_sum) NotebookSave(1);
}

void NotebookCopyFolder(int a, int b) {
    const std::string from = NotebookFolder(a), to = NotebookFolder(b);
    if (plat::get_attributes(to) == plat::kInvalidAttributes) plat::create_directory(to);
    for (const plat::FindEntry& e : plat::find_files(from + "*.*"))
        if (!e.is_directory()) plat::copy_file(from + e.name, to + e.name, false);
}

void NotebookDeleteAll() {
    if (NotebookIsOpen()) {
        // The erase takes the text with the files, saved or not.
        NotebookSave(1);
        notebook_close_now();
    }
    const std::string folder = NotebookFolder(-1);
    for (const char* pattern : {"*.txt", "*.tmp", "Info\\*.nif", "Info\\*.tmp"}) {
        const std::string p = folder + pattern;
        const std::string sub = p.substr(0, p.rfind('\\') + 1);
        for (const plat::FindEntry& e : plat::find_files(p))
            if (!e.is_directory()) delete_forced(sub + e.name);
    }
}

int NotebookReopen() {
    if (!NotebookIsOpen()) {
        device::Rasp();
        return 0;
    }
    const std::string name = static_cast<const char*>(frame::status.CrntNotebook);
    if (!NotebookClose()) return 0;
    if (!NotebookOpen(name.c_str(), 0)) {
        device::Rasp();
        return 0;
    }
    return 1;
}

int NotebookToggleView() {
    if (!ui::edState.notebook || !ui::edState.workspace) return 0;
    if (ui::edState.workspace->bIsVisible() && ui::edState.notebook->bIsVisible())
        frame::AssertFailed("workspace->bIsVisible() || notebook->bIsVisible()", __FILE__, __LINE__);
    if (ui::edState.crntedit == ui::edState.notebook) {
        notebook_make_current(false);
        return 1;
    }
    if (!NotebookIsOpen()) {
        notebook_refuse(ui::PROMPT_NO_NOTEBOOK_OPEN);
        return 0;
    }
    notebook_make_current(true);
    return 1;
}

void NotebookSendText() {
    if (!NotebookIsOpen() || !ui::edState.notebook) {
        notebook_refuse(ui::PROMPT_NO_NOTEBOOK_OPEN);
        return;
    }
    for (int i = 0; i < ui::edState.notebook->m_iTextLen; ++i) device::HostPutc(static_cast<uint8_t>(ui::edState.notebook->m_pText[i]));
    if (frame::status.OutMethod != 1 && frame::status.OutMethod != 2) device::HostPutc(0x0C);
}

void NotebookSpeakFile(const char* name) {
    if (frame::status.SpeechOn == 0) return;
    const char* which = name && name[0] ? name : static_cast<const char*>(frame::status.CrntNotebook);
    std::string text;
    if (!which[0] || !plat::read_file(NotebookPath(which, -1, false), &text)) {
        device::Rasp();
        return;
    }
    for (char c : text)
        if (speech::SpeakChar(static_cast<uint8_t>(c)) < 0) break;
    speech::SpeechFlush(1);
}

// ---------------------------------------------------------------- autosave

void NotebookStartAutosave() {
    if (g_nb_timer < 0) g_nb_timer = frame::TimerAlloc();
    if (g_nb_timer < 0) return;
    frame::TimerSet(g_nb_timer, 60000, notebook_timer_tick);
    frame::TimerStart(g_nb_timer, 60000);
}

void NotebookAutosaveIdle() {
    if (!g_nb_autosave_due.exchange(false)) return;
    NotebookAutosaveNow();
    if (g_nb_timer >= 0) frame::TimerRestart(g_nb_timer);
}

int NotebookAutosaveNow() {
    if (!ui::edState.notebook || !NotebookIsOpen() || bNotebookReadOnly) return 0;
    // The writer still writes the last copy: this tick is skipped rather than waited for.
    if (g_nb_writing.load()) return 0;
    if (editor_checksum() == g_nb_saved_sum) return 0;
    const char* name = frame::status.CrntNotebook;
    notebook_write_info(name, true);
    if (!g_nb_writer) {
        g_nb_event = new plat::Event(false, false);
        g_nb_writer = new plat::Thread();
        g_nb_writer_stop = false;
        g_nb_buffer.assign(NOTEBOOK_TEXT_MAX + 1, '\0');
        g_nb_writer->start("notebook writer", notebook_writer_body);
    }
    g_nb_buffer_len = static_cast<size_t>(ui::edState.notebook->m_iTextLen);
    memcpy(g_nb_buffer.data(), ui::edState.notebook->m_pText, g_nb_buffer_len);
    g_nb_buffer_path = NotebookPath(name, -1, true);
    g_nb_buffer_name = name;
    g_nb_writing = true;
    g_nb_event->set();
    return 1;
}

void NotebookAutosaveDrain() {
    while (g_nb_writer && g_nb_writing.load() && g_nb_writer->running()) plat::sleep_ms(10);
}

void NotebookStopAutosave() {
    if (g_nb_timer >= 0) frame::TimerStop(g_nb_timer);
    if (!g_nb_writer) return;
    g_nb_writer_stop = true;
    g_nb_event->set();
    if (!g_nb_writer->join(3000)) {
        // The writer is stuck in the file system: it keeps its buffer and event.
        frame::AssertFailed("notebook writer ended", __FILE__, __LINE__);
        return;
    }
    delete g_nb_writer;
    delete g_nb_event;
    g_nb_writer = nullptr;
    g_nb_event = nullptr;
    g_nb_writing = false;
}

}  // namespace apps
