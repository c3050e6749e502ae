// The phone screens: the dial pad with call control, the list of received text messages and
// the view of one message, text message sending, the phone book chooser and its editing, the
// contact edit dialog and the ringer menu. All run as menus on the logic thread and reach the
// phone only through pPhone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "language/sequicon.h"
#include "phone.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "sms_pdu.h"
#include "speech/mp3player.h"
#include "speech/speech.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "vocab/textentry.h"

namespace comm {

namespace {

// The order must match the first 13 items of kDialPadItems, since DialKey uses the item's index
// here. Items from index 13 on are commands.
constexpr const char* kDialChars = "123456789#0*,";
constexpr int kDialKeys = 13;

// One instance serves all the screens here and outlives each of them, so the entry points reset
// the fields they use before they run their menu.
struct PhoneScreenState {
    char number[kPhoneNumberMax + 1] = {};  // the dialled number
    // The Go to Home key only sets this and ends the menu; PhoneDialPad acts on it once the menu
    // loop has returned.
    bool go_home = false;
    // It is false while another screen runs on top of the dial pad, so that PhoneShowNumber
    // doesn't write into that screen's message line.
    bool dial_pad_shown = false;
    // The message list.
    int msg_first = 0;
    int msg_count = 0;
    // The index of the message in view, in sorted order, or -1 when none is open. Reply and Delete
    // act on it.
    int msg_open = -1;
    // A message is held to 150 characters here, and the view, the speech and the clipboard copy
    // work from this text.
    char msg_text[151] = {};
    std::string msg_copy;
    // The phone book screen.
    int book_mode = 0;       // 0 the full book, 1 the chooser with manual entry
    int book_first = 0;
    int book_matches = 0;
    // An index into the whole book, not into the filtered list; -1 means no entry was chosen.
    int book_chosen = -1;
    int book_edit = 0;       // 0 choose, 1 edit, 2 delete
    char book_manual[kPhoneNumberMax + 1] = {};
    // The contact edit dialog.
    char* edit_name = nullptr;
    // Both edit pointers name the caller's buffers, which are changed in place. They are set only
    // while PhoneContactEdit runs and are null otherwise.
    char* edit_number = nullptr;
    int edit_max = 0;
    bool edit_changed = false;
    // The ringer menu's test timers.
    int ringer_timer = -1;
    int notify_timer = -1;
};
PhoneScreenState g_phs;

const char* T(int prompt) { return ui::PromptText(prompt); }

// "NAME: NUMBER" when the number is in the phone book, else the number.
std::string SenderText(const char* number) {
    if (const char* name = PhoneBookNameForNumber(number)) return std::string(name) + ": " + number;
    return number;
}

// Asks for a text; true when confirmed (the text in buffer). The entry leaves the running menu
// and puts its table, count and message back when it ends; the caller redraws the keys.
bool AskText(char* buffer, int max_length, const char* prompt) {
    // The maximum doesn't count the terminator, so the callers here pass buffers of at least
    // max_length + 1 bytes.
    int length = 0;
    return vocab::EditTextBuffer(max_length, buffer, &length, prompt, 0, nullptr, 0) == 1;
}

// ---------------------------------------------------------------- sending a text message

bool SendWithPanel(int reply_index, const char* number, const char* text) {
    int ok = 0;
    {
        // The inner block removes the progress panel before the result box is shown.
        ui::ProgressBox panel(T(ui::PROMPT_SENDING_TEXT_MESSAGE), 0, ui::ProgressBox::MODE_MESSAGE);
        // An index of 0 or more answers that stored message and ignores the number; -1 sends to
        // the number. Without a phone ok stays 0, and the failure is reported.
        if (pPhone) ok = reply_index >= 0 ? pPhone->ReplyToMessage(reply_index, text) : pPhone->SendMessage(text, number);
    }
    plat::trace("phone", "message %s", ok ? "sent" : "failed");
    ui::PromptBox(ui::MB_OK, ok ? ui::PROMPT_MESSAGE_SENT_SUCCESSFULLY : ui::PROMPT_MESSAGE_FAILED_TO_SEND);
    return ok != 0;
}

// ---------------------------------------------------------------- adding a contact

// A contact name the book refused: one with "=" is told why, any other gets the error buzz.
void RefuseContactName(const char* name) {
    if (std::strchr(name, '=')) ui::PromptBox(ui::MB_OK, ui::PROMPT_CONTACT_NAME_CANNOT_CONTAIN_EQUALS);
    else device::Rasp();
}

void AddContactFrom(const char* start_number) {
    char number[kPhoneNumberMax + 1];
    std::snprintf(number, sizeof number, "%s", start_number ? start_number : "");
    // Cancelling or confirming an empty number ends the whole entry before a name is asked for.
    if (!AskText(number, kPhoneNumberMax, T(ui::PROMPT_ENTER_NUMBER)) || !number[0]) return;
    // The buffer lives outside the loop, so a refused name is still in it when the entry opens
    // again and can be corrected.
    char name[256] = {};
    // The name is asked again until one is added or the entry is cancelled (a name already
    // in the book is refused with the error buzz; one with "=", which the book's "name=number"
    // lines cannot hold, with the reason).
    while (AskText(name, 255, T(ui::PROMPT_ENTER_NAME))) {
        // An empty name is not offered to the book and goes the same way as a refused one. The
        // book is saved only after a successful add.
        if (name[0] && PhoneBookAdd(name, number)) {
            PhoneBookSave();
            return;
        }
        RefuseContactName(name);
    }
}

// ---------------------------------------------------------------- the dial pad

void DialKey(int action, int key, const ui::MenuItem*);
void DialCommand(int action, int key, const ui::MenuItem*);

constexpr uint32_t kSendColour = 0xBB00;
constexpr uint32_t kEndColour = 0x33FF;

// clang-format off
const ui::MenuItem kDialPadItems[] = {
    // The dial keys first: MenuFindItemByCode's index is the character's place in kDialChars.
    {DialKey, -1, 1, ui::KeyAt(0, 2), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(0, 3), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(0, 4), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(1, 3), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(1, 4), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(2, 2), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(2, 3), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(2, 4), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(3, 2), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY}, {DialKey, -1, 1, ui::KeyAt(3, 4), ui::SM_MENU_KEY},
    {DialKey, -1, 1, ui::KeyAt(3, 5), ui::SM_MENU_KEY},
    //  option       caption cells  place            type             key text
    {DialCommand,    -1,     1,     ui::KeyAt(0, 1), ui::SM_MENU_KEY, ui::PROMPT_GO_TO_HOME},
    {DialCommand,    -1,     1,     ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_CONTACTS},
    {DialCommand,    -1,     1,     ui::KeyAt(2, 1), ui::SM_MENU_KEY, ui::PROMPT_ADD_CONTACT},
    {DialCommand,    -1,     1,     ui::KeyAt(0, 5), ui::SM_MENU_KEY, ui::PROMPT_SEND, 0, 0, 0, kSendColour},
    {DialCommand,    -1,     1,     ui::KeyAt(1, 5), ui::SM_MENU_KEY, ui::PROMPT_END, 0, 0, 0, kEndColour},
    {DialCommand,    -1,     1,     ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_SEND_TEXT_MESSAGE},
    {DialCommand,    -1,     1,     ui::KeyAt(1, 6), ui::SM_MENU_KEY, ui::PROMPT_TEXT_MESSAGES},
    {DialCommand,    -1,     1,     ui::KeyAt(2, 5), ui::SM_MENU_KEY, ui::PROMPT_CLEAR},
    {DialCommand,    -1,     1,     ui::KeyAt(2, 6), ui::SM_MENU_KEY, ui::PROMPT_CLEAR_ALL},
    {DialCommand,    -1,     1,     ui::KeyAt(4, 3), 8,               ui::PROMPT_PHONE_CONFIGURATION},
    // Only when the selection technique forces the layout: a way out without Go to Home.
    ui::CancelItem(ui::KeyAt(4, 8)),
};
// clang-format on
const ui::MenuTab kDialPadMenu = {0, kDialPadItems};
// The table has 13 dial keys, 10 commands and Cancel, 24 in all, so the usual count of 23 leaves
// Cancel out. Cancel must therefore stay last.
constexpr int kDialPadCount = ui::MenuCount(kDialPadItems) - 1;

void ShowDialMessage() {
    const std::string line = g_phs.number[0] ? SenderText(g_phs.number) : std::string();
    ui::MenuSetMessageText(T(ui::PROMPT_PHONE_DIAL_PAD), line.c_str());
}

void DialKey(int action, int key, const ui::MenuItem*) {
    const int index = ui::MenuFindItemByCode(key);
    // An index outside the dial keys would read past kDialChars.
    if (index < 0 || index >= kDialKeys) return;
    const char c = kDialChars[index];
    if (action == ui::MENU_DRAW) {
        const char label[2] = {c, 0};
        ui::MenuKeyText(key, ui::SM_MENU_KEY, label, 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // The tone is sent before the length is checked, so during a call digits still go out once the
    // stored number is full.
    if (pPhone && pPhone->IsReady()) pPhone->SendDtmfInCall(c);
    const size_t length = std::strlen(g_phs.number);
    // At length 39 the character goes to index 39 and the terminator to 40, the last of the 41
    // bytes. Further digits aren't stored.
    if (length < static_cast<size_t>(kPhoneNumberMax)) {
        g_phs.number[length] = c;
        g_phs.number[length + 1] = 0;
    }
    ShowDialMessage();
}

// Runs a screen of its own from the dial pad, then puts the dial pad back.
template <typename F>
void FromDialPad(F run) {
    // The screens run from here install menu tables of their own, so the dial pad's table and
    // count are kept and put back afterwards.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    g_phs.dial_pad_shown = false;
    run();
    g_phs.dial_pad_shown = true;
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    // The line is built again because the other screen may have changed the number or the name
    // that belongs to it.
    ShowDialMessage();
    ui::MenuRedraw();
}

void DialCommand(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    (void)key;
    // The command keys share this handler and are told apart by the prompt on the key, so giving a
    // key another prompt in the table also changes what it does.
    switch (item->text) {
    case ui::PROMPT_GO_TO_HOME:
        g_phs.go_home = true;
        ui::MenuEnd();
        break;
    case ui::PROMPT_CONTACTS:
        FromDialPad([] {
            char chosen[kPhoneNumberMax + 1];
            // A chosen contact replaces the whole number. When nothing is chosen the result is 0,
            // and the number typed so far stays.
            if (PhoneBookChoose(0, chosen, sizeof chosen) > 0) std::snprintf(g_phs.number, sizeof g_phs.number, "%s", chosen);
        });
        break;
    case ui::PROMPT_ADD_CONTACT: FromDialPad([] { AddContactFrom(g_phs.number); }); break;
    case ui::PROMPT_SEND:
        // An empty number is passed as null, which can answer a ringing call but dials nothing.
        // Send never hangs up; that is left to End.
        if (pPhone && pPhone->IsReady()) pPhone->DialOrAnswer(g_phs.number[0] ? g_phs.number : nullptr, false);
        break;
    case ui::PROMPT_END:
        if (pPhone && pPhone->IsReady()) pPhone->HangUp();
        break;
    case ui::PROMPT_SEND_TEXT_MESSAGE: FromDialPad([] { PhoneSendTextMessage(g_phs.number); }); break;
    case ui::PROMPT_TEXT_MESSAGES: FromDialPad([] { PhoneMessagesMenu(); }); break;
    case ui::PROMPT_CLEAR: {
        const size_t length = std::strlen(g_phs.number);
        // An empty number has no last character, and without the test the index would wrap below
        // zero.
        if (length) g_phs.number[length - 1] = 0;
        ShowDialMessage();
        break;
    }
    case ui::PROMPT_CLEAR_ALL:
        g_phs.number[0] = 0;
        ShowDialMessage();
        break;
    case ui::PROMPT_PHONE_CONFIGURATION:
        FromDialPad([] {
            if (pPhone) pPhone->ConfigMenu();
        });
        break;
    default: break;
    }
}

void RunDialPad() {
    // A request left from an earlier run would otherwise send the user home when this one is
    // closed.
    g_phs.go_home = false;
    g_phs.dial_pad_shown = true;
    ShowDialMessage();
    // Adding one brings in the Cancel item at the end of the table.
    const int count = ui::SelTechForcesLayout() ? kDialPadCount + 1 : kDialPadCount;
    ui::MenuRunLoop(&kDialPadMenu, count, ui::MenuGetMessageBuffer(), 1, 1, 0);
    g_phs.dial_pad_shown = false;
}

// ---------------------------------------------------------------- the message list and view

constexpr int kMessagesPerPage = 12;
void MessageRow(int action, int key, const ui::MenuItem*);
void MessagePage(int action, int key, const ui::MenuItem* item);
// Room for Cancel, the two page keys and 12 message rows. The menu table below points at this
// array, so rebuilding it changes the running menu, and the new count must be set with it.
ui::MenuItem g_msg_items[3 + kMessagesPerPage];
const ui::MenuTab kMessageListMenu = {0, g_msg_items};

int BuildMessageItems() {
    int n = 0;
    g_msg_items[n++] = ui::CancelItem(ui::KeyAt(4, 8));
    // The page keys appear from 13 messages on, when there is a second page.
    if (g_phs.msg_count > kMessagesPerPage) {
        g_msg_items[n++] = ui::MenuItem{MessagePage, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
        g_msg_items[n++] = ui::MenuItem{MessagePage, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    }
    // On the last page only the rest is shown: with 30 messages and the first at 24, that is 6
    // rows.
    const int rows = std::min(kMessagesPerPage, g_phs.msg_count - g_phs.msg_first);
    // The messages run down four rows and then on to the next block of three columns: r = 6 lands
    // on row 2, column 3.
    for (int r = 0; r < rows; ++r) g_msg_items[n++] = ui::MenuItem{MessageRow, -1, 1, ui::KeyAt(r % 4, 3 * (r / 4)), 11};
    return n;
}

// The message shown at a key: rows 0 to 3 in the columns 0, 3 and 6.
int MessageAtKey(int key) { return g_phs.msg_first + (key >> 4) + 4 * ((key & 15) / 3); }

void ReadCountWithPanel(bool refresh) {
    ui::ProgressBox panel(T(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    // A negative count becomes 0, so the paging sums never see one. The panel stays up until the
    // function returns.
    g_phs.msg_count = pPhone ? std::max(0, pPhone->GetMessageCount(refresh)) : 0;
}

void ShowMessagePage() {
    ReadCountWithPanel(false);
    // The count may have shrunk since the page was chosen: with 13 messages the second page starts
    // at 12, and after one is deleted that start no longer exists.
    if (g_phs.msg_first >= g_phs.msg_count) g_phs.msg_first = 0;
    ui::MenuSetCurrent(&kMessageListMenu, BuildMessageItems());
    ui::MenuRedraw();
}

void MessagePage(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    // Rounding up, 30 messages give 41 / 12 = 3 pages. Both directions wrap round, so More on the
    // third page shows the first and Previous on the first shows the third.
    const int pages = (g_phs.msg_count + kMessagesPerPage - 1) / kMessagesPerPage;
    int page = g_phs.msg_first / kMessagesPerPage;
    if (item->text == ui::PROMPT_MORE_ITEMS) page = page + 1 >= pages ? 0 : page + 1;
    else page = page == 0 ? pages - 1 : page - 1;
    g_phs.msg_first = page * kMessagesPerPage;
    ShowMessagePage();
}

// The sender line of a list row: at most 40 characters, the 40th the ellipsis when cut.
std::string SenderLine(const char* number) {
    std::string line = SenderText(number);
    if (line.size() > 40) {
        line.resize(40);
        line[39] = static_cast<char>(0x85);
    }
    return line;
}

void MessageViewOpen(int index);

void MessageRow(int action, int key, const ui::MenuItem*) {
    const int index = MessageAtKey(key);
    // A key can outlive its message when the count falls, so the index is checked before the phone
    // is asked.
    if (!pPhone || index >= g_phs.msg_count) return;
    if (action == ui::MENU_DRAW) {
        // At most 93 characters of text, a line break and 40 characters of sender make up the
        // key's label, which fits into its 200 bytes.
        char text[94] = {}, number[41] = {};
        const int unread = pPhone->GetMessage(index, text, sizeof text, number, sizeof number);
        char label[200];
        std::snprintf(label, sizeof label, "%s\n%s", text, SenderLine(number).c_str());
        ui::MenuKeyText(key, 11, label, 1, ui::WHITE | ui::COLOR_FILL, unread ? 1 : 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    MessageViewOpen(index);
}

void ViewReply(int action, int key, const ui::MenuItem*);
void ViewDelete(int action, int key, const ui::MenuItem*);
void ViewSpeak(int action, int key, const ui::MenuItem*);
void ViewAddContact(int action, int key, const ui::MenuItem*);
void ViewCopy(int action, int key, const ui::MenuItem*);

// clang-format off
const ui::MenuItem kMessageViewItems[] = {
    {ViewReply,      -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_REPLY},
    {ViewDelete,     -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_DELETE},
    {ViewSpeak,      -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_SPEAK_MESSAGE},
    {ViewAddContact, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_ADD_CONTACT},
    {ViewCopy,       -1, 1, ui::KeyAt(4, 6), 8,               ui::PROMPT_COPY_MESSAGE_TO_CLIPBOARD},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
// clang-format on
const ui::MenuTab kMessageViewMenu = {1091, kMessageViewItems};
// The bare number for Add Contact; the title and the clipboard copy may have the contact's name in
// front of it.
char g_view_number[41] = {};

void DrawMessagePanel() {
    ui::FillRectColor(10, 172, 795, 504, 0x000000);
    // The white area lies one pixel inside the black one, which leaves a thin black frame.
    ui::FillRectColor(11, 173, 794, 503, ui::WHITE);
    ui::MenuTracePanel(10, 172, 795, 504, "message");
    ui::DrawTextInRect(ui::WHITE, 0, 4, g_phs.msg_text, plat::Rect{15, 177, 790, 499}, plat::DT_WORDBREAK);
}

void ViewReply(int action, int, const ui::MenuItem*) {
    // The message panel isn't a key of its own: it is painted when this first key of the table is
    // drawn, so each redraw of the view brings it back.
    if (action == ui::MENU_DRAW) {
        DrawMessagePanel();
        return;
    }
    // Reply does nothing while the phone can't send, so no text is typed in vain.
    if (action != ui::MENU_INCREASE || !pPhone || !pPhone->CanMessage()) return;
    char text[kSmsMaxTextChars + 1] = {};
    if (AskText(text, kSmsMaxTextChars, T(ui::PROMPT_ENTER_TEXT_MESSAGE)))
        SendWithPanel(g_phs.msg_open, nullptr, text);
    ui::MenuSetMessage(ui::PROMPT_SELECT_TEXT_MESSAGE_TO_VIEW, 0);
    ui::MenuRedraw();
}

void ViewDelete(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (pPhone) {
        int deleted = 0;
        {
            // The panel's block ends before the message box opens, so the two don't overlap.
            ui::ProgressBox panel(T(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
            deleted = pPhone->DeleteMessage(g_phs.msg_open);
        }
        // The phone kept it: say so rather than leave the person wondering why it is still listed.
        if (!deleted) ui::PromptBox(ui::MB_OK, ui::PROMPT_MESSAGE_NOT_DELETED);
    }
    // The view closes whether or not the message was deleted, and MessageViewOpen then reads the
    // list again.
    ui::MenuEnd();
}

void ViewSpeak(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechAddString(g_phs.msg_text);
    speech::SpeechFlush(1);
}

void ViewAddContact(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    AddContactFrom(g_view_number);
    ui::MenuResume();
    ui::MenuRedraw();
}

void ViewCopy(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::u16string wide;
    // Taking the bytes as unsigned keeps characters above 0x7F right: 0xE9 becomes U+00E9, where a
    // signed char would be widened to 0xFFE9.
    for (unsigned char c : g_phs.msg_copy) wide.push_back(c);
    // The clipboard is opened, emptied and given the text, then closed for the others.
    if (!plat::clipboard_open()) {
        frame::AssertFailed("\"OpenClipboard\" && FALSE", __FILE__, __LINE__);
        return;
    }
    // A failure here is traced and buzzed but doesn't return, so the clipboard that was opened
    // above is still closed.
    if (!plat::clipboard_empty() || !plat::clipboard_set_text(wide)) {
        plat::trace("phone", "copy to the clipboard failed: %s", plat::clipboard_last_error().c_str());
        device::Rasp();
    }
    plat::clipboard_close();
}

void MessageViewOpen(int index) {
    char number[41] = {};
    // Reading also marks the message as read. If it can't be read, no view opens and the list
    // stays as it is.
    if (!pPhone || !pPhone->ReadMessage(index, g_phs.msg_text, sizeof g_phs.msg_text, number, sizeof number)) return;
    // This must be set before the menu runs, because Reply and Delete take the message from it.
    g_phs.msg_open = index;
    std::snprintf(g_view_number, sizeof g_view_number, "%s", number);
    const std::string sender = SenderText(number).substr(0, 256);
    g_phs.msg_copy = sender + "\r\n" + g_phs.msg_text;
    // The view replaces the current menu table, so the list's table and count are kept for the way
    // back.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    // The call returns when the view is closed; its keys do their work inside it.
    ui::MenuRunLoop(&kMessageViewMenu, ui::MenuCount(kMessageViewItems),
                    ui::MenuTitleText(T(ui::PROMPT_TEXT_MESSAGE_BY), sender.c_str()), 0, 1, 0);
    g_phs.msg_open = -1;
    // Back on the list's first page with the count read again.
    g_phs.msg_first = 0;
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuSetMessage(ui::PROMPT_SELECT_TEXT_MESSAGE_TO_VIEW, 0);
    ShowMessagePage();
}

void RunMessageList() {
    g_phs.msg_first = 0;
    ReadCountWithPanel(false);
    // With no messages the function returns and no list opens.
    if (g_phs.msg_count < 1) return;
    ui::MenuRun(&kMessageListMenu, BuildMessageItems(), ui::PROMPT_TEXT_MESSAGES, 1, 1, 0);
    // The last message's text is dropped with the list, so it doesn't stay in the shared state.
    g_phs.msg_text[0] = 0;
    g_phs.msg_copy.clear();
}

// ---------------------------------------------------------------- the phone book

constexpr int kBookPerPage = 36;
void BookEntry(int action, int key, const ui::MenuItem*);
void BookCommand(int action, int key, const ui::MenuItem* item);
// Room for Cancel, Find, Edit, Delete, the two page keys and 36 names. The chooser needs one less,
// since Enter Number takes the place of Edit and Delete.
ui::MenuItem g_book_items[6 + kBookPerPage];
const ui::MenuTab kPhoneBookMenu = {0, g_book_items};

int BuildBookItems() {
    int n = 0;
    g_book_items[n++] = ui::CancelItem(ui::KeyAt(4, 8));
    g_book_items[n++] = ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_SPELL_NAME_TO_FIND};
    if (g_phs.book_mode == 0) {
        g_book_items[n++] = ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_EDIT_CONTACT};
        g_book_items[n++] = ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_DELETE_CONTACT};
    } else {
        g_book_items[n++] =
            ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_ENTER_NUMBER_MANUALLY};
    }
    if (g_phs.book_matches > kBookPerPage) {
        g_book_items[n++] = ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
        g_book_items[n++] = ui::MenuItem{BookCommand, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    }
    const int shown = std::min(kBookPerPage, g_phs.book_matches - g_phs.book_first);
    // The names run along the rows, nine to a row: k = 20 lands on row 2, column 2.
    for (int k = 0; k < shown; ++k) g_book_items[n++] = ui::MenuItem{BookEntry, -1, 1, ui::KeyAt(k / 9, k % 9), 1};
    return n;
}

int BookEntryAtKey(int key) {
    // The reverse of that placing: row 2, column 2 is 20 past the first entry shown. That position
    // in the filtered list is then turned into an index into the whole book.
    return PhoneBookFilteredIndex(g_PhoneBook, g_phs.book_first + (key >> 4) * 9 + (key & 15));
}

void BookRedraw(int message) {
    ui::MenuSetMessage(message, 0);
    // The items depend on the mode, the first entry and the number of matches, so they are built
    // again after each change to these.
    ui::MenuSetCurrent(&kPhoneBookMenu, BuildBookItems());
    ui::MenuRedraw();
}

// All entries again, first page, choosing.
void BookReset() {
    // An edit or a deletion can change which names match, so the search is dropped along with the
    // mode and the page.
    g_phs.book_edit = 0;
    g_phs.book_first = 0;
    g_phs.book_matches = PhoneBookFilter(g_PhoneBook, nullptr);
    BookRedraw(ui::PROMPT_PHONE_BOOK);
}

std::string Latin1(const std::u16string& text) {
    std::string out;
    // Characters above 255 are lost as '?', so text that has been through here must not be written
    // back unless the user changed it.
    for (char16_t c : text) out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}
std::u16string Wide(const char* text) {
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) out.push_back(*p);
    return out;
}

void BookEntry(int action, int key, const ui::MenuItem*) {
    const int index = BookEntryAtKey(key);
    const PhoneBookEntry* entry = PhoneBookEntryAt(g_PhoneBook, index);
    // A key without an entry behind it does nothing, neither drawing nor choosing.
    if (!entry) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 1, entry->name8.c_str(), 1, ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (g_phs.book_edit == 0) {
        // PhoneBookChoose reads this index once the menu has ended.
        g_phs.book_chosen = index;
        ui::MenuEnd();
        return;
    }
    if (g_phs.book_edit == 1) {
        char name[256], number[256];
        std::snprintf(name, sizeof name, "%s", entry->name8.c_str());
        std::snprintf(number, sizeof number, "%s", entry->number8.c_str());
        // The texts as they were before the dialog: comparing them with the result shows which
        // field was really changed, because the dialog works in the buffers themselves.
        const std::string old_name = name, old_number = number;
        const ui::MenuTab* table = ui::MenuCurrentTable();
        const int count = ui::MenuItemCount();
        if (PhoneContactEdit(name, number, 255) == 1) {
            // The dialog edits the Latin-1 form, where characters beyond it show as '?': a field
            // the person left as it was keeps its own text.
            const std::u16string wide_name = Wide(name), wide_number = Wide(number);
            const bool same_name = old_name == name, same_number = old_number == number;
            if (!same_name || !same_number) {
                // Null leaves a field as it is in the book. If a name contains a character shown
                // as '?' and only the number is edited, the name is passed as null and keeps that
                // character.
                if (PhoneBookSet(g_PhoneBook, index, same_name ? nullptr : wide_name.c_str(),
                                 same_number ? nullptr : wide_number.c_str()))
                    PhoneBookSave();
                else
                    RefuseContactName(name);
            }
        }
        // The dialog ran as a menu of its own, so the book's table has to be current again before
        // BookReset redraws.
        ui::MenuSetCurrent(table, count);
        ui::MenuResume();
    } else {
        char question[ui::MAX_MSGBOX_LEN + 1];
        std::snprintf(question, sizeof question, T(ui::PROMPT_DELETE_CONTACT_Q), entry->name8.c_str(),
                      entry->number8.c_str());
        // The deletion is tried only after a yes, and the book is saved only when an entry was
        // really removed.
        if (ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES && PhoneBookDelete(g_PhoneBook, index))
            PhoneBookSave();
    }
    BookReset();
}

void BookCommand(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    switch (item->text) {
    case ui::PROMPT_SPELL_NAME_TO_FIND: {
        char name[33] = {};
        for (;;) {
            // Cancelling the search brings back the whole book rather than an earlier result.
            if (!AskText(name, 32, T(ui::PROMPT_SPELL_NAME_TO_FIND))) {
                g_phs.book_matches = PhoneBookFilter(g_PhoneBook, nullptr);
                break;
            }
            // Spaces at the end would become part of the prefix: "AN " must look for "AN".
            size_t length = std::strlen(name);
            while (length && name[length - 1] == ' ') name[--length] = 0;
            const std::u16string prefix = Wide(name);
            g_phs.book_matches = PhoneBookFilter(g_PhoneBook, prefix.c_str());
            // The loop ends with at least one match or by cancelling; after a miss the buffer
            // keeps the name, so it can be shortened and tried again.
            if (g_phs.book_matches > 0) break;
            device::Rasp();
            ui::MenuSetMessage(ui::PROMPT_NAME_NOT_FOUND, 0);
        }
        // The filtered list may be shorter than the page the user was on, so it starts from the
        // top.
        g_phs.book_first = 0;
        BookRedraw(ui::PROMPT_PHONE_BOOK);
        break;
    }
    case ui::PROMPT_EDIT_CONTACT:
        // This changes only what the next press on a name does. The mode lasts through paging and
        // searching until BookReset puts it back to choosing.
        g_phs.book_edit = 1;
        ui::MenuSetMessage(ui::PROMPT_SELECT_CONTACT_TO_EDIT, 0);
        break;
    case ui::PROMPT_DELETE_CONTACT:
        g_phs.book_edit = 2;
        ui::MenuSetMessage(ui::PROMPT_SELECT_CONTACT_TO_DELETE, 0);
        break;
    case ui::PROMPT_ENTER_NUMBER_MANUALLY: {
        char number[kPhoneNumberMax + 1] = {};
        if (AskText(number, kPhoneNumberMax, T(ui::PROMPT_ENTER_NUMBER)) && number[0]) {
            // book_chosen is still -1 here, so PhoneBookChoose finds no entry and takes this
            // number instead.
            std::snprintf(g_phs.book_manual, sizeof g_phs.book_manual, "%s", number);
            ui::MenuEnd();
            return;
        }
        ui::MenuRedraw();
        break;
    }
    case ui::PROMPT_PREVIOUS_ITEMS:
    case ui::PROMPT_MORE_ITEMS: {
        // With 80 matches, 115 / 36 gives 3 pages, and both directions wrap round as they do in
        // the message list.
        const int pages = (g_phs.book_matches + kBookPerPage - 1) / kBookPerPage;
        int page = g_phs.book_first / kBookPerPage;
        if (item->text == ui::PROMPT_MORE_ITEMS) page = page + 1 >= pages ? 0 : page + 1;
        else page = page == 0 ? pages - 1 : page - 1;
        g_phs.book_first = page * kBookPerPage;
        BookRedraw(ui::PROMPT_PHONE_BOOK);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- the contact edit dialog

void ContactEditOption(int action, int key, const ui::MenuItem* item);
// clang-format off
const ui::MenuItem kContactEditItems[] = {
    {ContactEditOption, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_EDIT_NAME},
    {ContactEditOption, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_EDIT_NUMBER},
    {ContactEditOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    ui::OkItem(ui::KeyAt(4, 8)),
};
// clang-format on
const ui::MenuTab kContactEditMenu = {0, kContactEditItems};

void DrawContactBoxes() {
    const struct {
        int y;
        const char* text;
    } boxes[] = {{161, g_phs.edit_name}, {252, g_phs.edit_number}};
    for (const auto& box : boxes) {
        ui::FillRectColor(186, box.y, 186 + 600, box.y + 70, 0x000000);
        // The grey lies one pixel inside the black box and leaves a frame. The text is cut with an
        // ellipsis when it is too long for its line.
        ui::FillRectColor(187, box.y + 1, 186 + 599, box.y + 69, 0xDDDDDD);
        ui::MenuTracePanel(186, box.y, 786, box.y + 70, "contact");
        ui::DrawTextInRect(0xDDDDDD, 0, 7, box.text ? box.text : "", plat::Rect{192, box.y + 4, 781, box.y + 67},
                           plat::DT_SINGLELINE | plat::DT_VCENTER | ui::DT_CUT_ELLIPSIS);
    }
}

void ContactEditOption(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        // Both text boxes are painted with the first key, once per redraw; the other keys that
        // come here draw nothing extra.
        if (key == ui::KeyAt(0, 0)) DrawContactBoxes();
        return;
    }
    if (action != ui::MENU_INCREASE || !item) return;
    if (item->text == ui::PROMPT_CANCEL) {
        // Cancel only clears the flag. Text already typed stays in the caller's buffers, so the
        // caller must use them only when PhoneContactEdit returns 1.
        g_phs.edit_changed = false;
        ui::MenuEnd();
        return;
    }
    // The OK key isn't handled here, so whatever is neither Cancel nor Edit Name is Edit Number.
    const bool name = item->text == ui::PROMPT_EDIT_NAME;
    char* field = name ? g_phs.edit_name : g_phs.edit_number;
    if (!field) return;
    {
        // The entry shows its own keyboard: the dialog's table, count and message come back
        // afterwards, so that its keys (OK above all) are there again.
        ui::MenuStateSave saved(1);
        // Confirming counts as a change even when the text is the same as before; BookEntry
        // compares the old and new texts itself.
        if (AskText(field, g_phs.edit_max, T(name ? ui::PROMPT_ENTER_NAME : ui::PROMPT_ENTER_NUMBER)))
            g_phs.edit_changed = true;
    }
    ui::MenuRedraw();
}

// ---------------------------------------------------------------- the ringer menu

void RingerSetting(int action, int key, const ui::MenuItem* item);
void RingerCommand(int action, int key, const ui::MenuItem* item);
// clang-format off
const ui::MenuItem kRingerItems[] = {
    {RingerSetting, ui::PROMPT_RINGER,         2, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {RingerCommand, -1,                        1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_RINGER_TEST},
    {RingerCommand, -1,                        1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_RING_TONE},
    {RingerCommand, -1,                        1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CLEAR_IMPORTED_RING_TONE},
    {RingerSetting, ui::PROMPT_NOTIFY_MESSAGE, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {RingerCommand, -1,                        1, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_NOTIFY_TEST},
    {RingerCommand, -1,                        1, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_NOTIFY_TONE},
    {RingerCommand, -1,                        1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CLEAR_IMPORTED_NOTIFY_TONE},
    {RingerSetting, ui::PROMPT_RINGER_VOLUME,  2, ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
};
// clang-format on
const ui::MenuTab kRingerMenu = {0, kRingerItems};

// These two paths must stay equal to those in phone.cpp, where the sound threads look for the
// imported files.
constexpr const char* kRingerFilePath = "\\Storage Card\\PHONE\\ringers\\ringer.mp3";
constexpr const char* kNotifyFilePath = "\\Storage Card\\PHONE\\ringers\\notify.mp3";

void ShowRingerSetting(int key, frame::GlobalSetting& setting, bool volume) {
    char value[32];
    if (volume) {
        if (setting <= 0) std::snprintf(value, sizeof value, "%s", T(ui::PROMPT_OFF));
        else std::snprintf(value, sizeof value, "%d", static_cast<int>(setting));
    } else {
        // The value shows the setting, not the file: with 1 set and no file present, the sound
        // threads play the standard tones. ShowImportState shows whether the file is there.
        std::snprintf(value, sizeof value, "%s", T(setting == 1 ? ui::PROMPT_IMPORTED_TONE : ui::PROMPT_STANDARD_TONE));
    }
    ui::MenuShowValue(key, value);
}

// "Imported Ring Tone: Available" under the import key of its column.
void ShowImportState(int column) {
    const bool ring = column == 0;
    const bool present = plat::file_exists(ring ? kRingerFilePath : kNotifyFilePath);
    // Columns are 88 pixels apart and the rows 91, so column 3 gives x = 269 and y = 439. The
    // width of 3 * 88 - 10 leaves a gap of 10 before the next block.
    const int x = 5 + column * 88, y = 146 + 3 * 91 + 20;
    ui::FillRectColor(x, y, x + 3 * 88 - 10, y + 29, 0xDDDDDD);
    ui::MenuTracePanel(x, y, x + 3 * 88 - 10, y + 29, "import state");
    ui::MenuDrawTextAt(x, y + 1, 0, 0xDDDDDD, T(ring ? ui::PROMPT_IMPORTED_RING_TONE : ui::PROMPT_IMPORTED_NOTIFY_TONE), 0, 0);
    ui::MenuDrawTextAt(x, y + 16, 0, 0xDDDDDD, T(present ? ui::PROMPT_AVAILABLE : ui::PROMPT_NOT_AVAILABLE), 0, 0);
}

void RingerSetting(int action, int key, const ui::MenuItem* item) {
    frame::GlobalSetting* setting = nullptr;
    // The key's column decides the setting: 0 ringer, 3 notification, 6 volume. Moving one of
    // these keys in the table would make it change another setting.
    const int column = key & 15;
    if (column == 0) setting = &frame::Globals.PhoneRinger;
    else if (column == 3) setting = &frame::Globals.PhoneNotify;
    else setting = &frame::Globals.PhoneRingerVol;
    if (action == ui::MENU_INCREASE) frame::GlobalSettingSet(*setting, *setting + 1, 1);
    else if (action == ui::MENU_DECREASE) frame::GlobalSettingSet(*setting, *setting - 1, 1);
    (void)item;
    ShowRingerSetting(key, *setting, column == 6);
    // The state under the import key is painted on a draw only, since stepping a setting doesn't
    // change the files.
    if (action == ui::MENU_DRAW && column != 6) ShowImportState(column);
}

// The test timers stop the sound after 30 s. They run on the software-timer thread, so they
// only ask the sound threads to end; the threads are collected on the logic thread.
void RingerTestExpired() {
    if (pPhone) pPhone->RequestSoundStop();
}

void StartTest(int* timer, bool ringer) {
    if (!pPhone) return;
    // The timer is allocated at the first test and used again for later ones until the menu is
    // left. When none can be had the test still plays, and leaving the menu stops it.
    if (*timer < 0) *timer = frame::TimerAlloc();
    // Each start first stops both sounds, so pressing one test during the other replaces the
    // sound.
    if (ringer) pPhone->PhoneRingerStart();
    else pPhone->PhoneNotifyStart();
    if (*timer >= 0) {
        // 3000 for 30 s means the timer counts in steps of 10 ms.
        frame::TimerSet(*timer, 3000, RingerTestExpired);
        frame::TimerStart(*timer, 3000);
    }
}

void ImportTone(bool ringer) {
    // The written zero and the literal's own terminator together end the filter with two zero
    // bytes.
    static const char kFilter[] = "*.mp3\0";
    const int storage = speech::Mp3SelectStorage();
    const char* start = storage == 0 ? "\\USB Storage" : storage == 1 ? "\\SD Card" : "";
    if (!ui::BrowseFiles(start, kFilter, T(ringer ? ui::PROMPT_IMPORT_RING_TONE : ui::PROMPT_IMPORT_NOTIFY_TONE), 0, 0, 1))
        return;
    char folder[300] = {}, name[300] = {};
    // Only the first file picked is imported. Without a folder or a name nothing is copied.
    if (!ui::BrowserGetPath(folder, sizeof folder) || !ui::BrowserNextFile(name, sizeof name)) return;
    char rest[300];
    // This reads the remaining picked names to the end and drops them.
    while (ui::BrowserNextFile(rest, sizeof rest)) {
    }
    std::string from = folder;
    // The browser's folder may or may not end in a backslash, and the path needs exactly one
    // before the name.
    if (!from.empty() && from.back() != '\\') from += '\\';
    from += name;
    ui::ProgressBox panel(T(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    // The parent folder has to come first. The results aren't checked, since the folders may exist
    // already; a folder that is really missing shows up as a failed copy, which buzzes.
    plat::create_directory("\\Storage Card\\PHONE");
    plat::create_directory("\\Storage Card\\PHONE\\ringers");
    if (!speech::CopyAudioFile(from, ringer ? kRingerFilePath : kNotifyFilePath)) device::Rasp();
}

void RingerCommand(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    switch (item->text) {
    case ui::PROMPT_RINGER_TEST: StartTest(&g_phs.ringer_timer, true); break;
    case ui::PROMPT_NOTIFY_TEST: StartTest(&g_phs.notify_timer, false); break;
    case ui::PROMPT_IMPORT_RING_TONE:
    case ui::PROMPT_IMPORT_NOTIFY_TONE:
        ImportTone(item->text == ui::PROMPT_IMPORT_RING_TONE);
        // The file browser took over the screen, so the ringer menu is resumed and drawn again
        // whether or not a file was imported.
        ui::MenuResume();
        ui::MenuRedraw();
        break;
    case ui::PROMPT_CLEAR_IMPORTED_RING_TONE:
        plat::delete_file(kRingerFilePath);
        // The state is read from the file system again, so it stays right even if the file
        // couldn't be deleted.
        ShowImportState(0);
        break;
    case ui::PROMPT_CLEAR_IMPORTED_NOTIFY_TONE:
        plat::delete_file(kNotifyFilePath);
        ShowImportState(3);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- the screen audit

void AuditDialPad() { RunDialPad(); }
void AuditMessageView() {
    // The view is shown with a sample text in the shared state, so it needs neither a phone nor a
    // stored message; the text is cleared again afterwards.
    std::snprintf(g_phs.msg_text, sizeof g_phs.msg_text, "%s", "Running ten minutes late, see you at the station.");
    g_phs.msg_copy.clear();
    ui::MenuRunLoop(&kMessageViewMenu, ui::MenuCount(kMessageViewItems),
                    ui::MenuTitleText(T(ui::PROMPT_TEXT_MESSAGE_BY), "5551234"), 0, 1, 0);
    g_phs.msg_text[0] = 0;
}
// Unlike RunMessageList this opens the list even with no messages, when it holds just the Cancel
// key.
void AuditMessageList() {
    g_phs.msg_first = 0;
    ReadCountWithPanel(false);
    ui::MenuRun(&kMessageListMenu, BuildMessageItems(), ui::PROMPT_TEXT_MESSAGES, 1, 1, 0);
}
void AuditPhoneBook() {
    char out[kPhoneNumberMax + 1];
    PhoneBookChoose(0, out, sizeof out);
}
void AuditPhoneBookChooser() {
    char out[kPhoneNumberMax + 1];
    PhoneBookChoose(1, out, sizeof out);
}
void AuditContactEdit() {
    char name[256] = "Anna Berg", number[256] = "+49 30 1234567";
    PhoneContactEdit(name, number, 255);
}

TOLVERN_MENU_AUDIT(kDialPadMenu, "", AuditDialPad);
TOLVERN_MENU_AUDIT(kMessageListMenu, "", AuditMessageList);
TOLVERN_MENU_AUDIT(kMessageViewMenu, "", AuditMessageView);
TOLVERN_MENU_AUDIT(kPhoneBookMenu, "", AuditPhoneBook);
// The phone book's table is entered twice because its keys differ between the full book and the
// chooser.
TOLVERN_MENU_AUDIT(kPhoneBookMenu, "chooser", AuditPhoneBookChooser);
TOLVERN_MENU_AUDIT(kContactEditMenu, "", AuditContactEdit);
TOLVERN_MENU_AUDIT(kRingerMenu, "", PhoneRingerMenu);

}  // namespace

// ---------------------------------------------------------------- entry points

void PhoneDialPad() {
    if (!pPhone) return;
    // Outside a call the pad starts with the audio mode off; during a call the user's choice is
    // kept.
    if (!pPhone->IsCallActive()) pPhone->SetAudioMode(PHONE_AUDIO_OFF);
    // The number stays while a call rings or is under way (the user may come back to send
    // tones or to hang up); otherwise the pad starts empty.
    if (!pPhone->IsRinging() && !pPhone->IsCallActive()) g_phs.number[0] = 0;
    RunDialPad();
    // The pad's menu loop has ended by now, so going home doesn't happen inside a running menu.
    if (g_phs.go_home) {
        g_phs.go_home = false;
        vocab::ResetPageReturn();
        language::GoHome(1);
    }
}

void PhoneMessagesMenu() {
    if (!pPhone) return;
    RunMessageList();
}

void PhoneSendTextMessage(const char* number) {
    if (!pPhone || !pPhone->CanMessage()) return;
    uint8_t screen[vocab::SCREEN_STATE_SIZE];
    // Without a menu the text entry would leave the page changed, so its screen state is saved.
    // When a menu is active its own caller puts the screen back, as FromDialPad does.
    const bool remember = !ui::MenuActive();
    if (remember) vocab::SaveScreenState(screen);
    char to[kPhoneNumberMax + 1] = {};
    if (number && number[0]) std::snprintf(to, sizeof to, "%s", number);
    bool have_number = to[0] != 0;
    // Confirming an empty number counts as no number, and the message text isn't asked for.
    if (!have_number) have_number = AskText(to, kPhoneNumberMax, T(ui::PROMPT_ENTER_PHONE_NUMBER_ADDRESS)) && to[0];
    if (have_number) {
        char text[kSmsMaxTextChars + 1] = {};
        if (AskText(text, kSmsMaxTextChars, T(ui::PROMPT_ENTER_TEXT_MESSAGE))) SendWithPanel(-1, to, text);
    }
    // There must be no return between the save and this line, or the page wouldn't be restored.
    if (remember) vocab::RestoreScreenState(screen);
}

void PhoneShowNumber(const char* number) {
    // A number that is too long is ignored whole, because a shortened one would be a different
    // number.
    if (!number || std::strlen(number) > static_cast<size_t>(kPhoneNumberMax)) return;
    std::snprintf(g_phs.number, sizeof g_phs.number, "%s", number);
    if (g_phs.dial_pad_shown) ShowDialMessage();
}

// The pointer leads to the live buffer, which the next key or incoming caller changes, so copy the
// text if it must be kept.
const char* PhoneDialledNumber() { return g_phs.number; }

int PhoneBookChoose(int mode, char* out, int size) {
    // The caller's text is emptied first, so it is valid whatever happens below.
    if (out && size > 0) out[0] = 0;
    g_phs.book_mode = mode == 1 ? 1 : 0;
    g_phs.book_chosen = -1;
    g_phs.book_manual[0] = 0;
    g_phs.book_first = 0;
    g_phs.book_edit = 0;
    g_phs.book_matches = PhoneBookFilter(g_PhoneBook, nullptr);
    // This returns when an entry is chosen, a number is typed in or the menu is cancelled.
    ui::MenuRun(&kPhoneBookMenu, BuildBookItems(), ui::PROMPT_PHONE_BOOK, 1, 1, 0);
    std::string result;
    // No entry at book_chosen leaves the manual number, which is empty after a cancel and so gives
    // the length 0.
    if (const PhoneBookEntry* entry = PhoneBookEntryAt(g_PhoneBook, g_phs.book_chosen)) result = Latin1(entry->number);
    else result = g_phs.book_manual;
    if (!out || size < 1) return 0;
    std::snprintf(out, static_cast<size_t>(size), "%s", result.c_str());
    // The length is that of the text that fitted: a number of 50 characters in a buffer of 41
    // gives 40.
    return static_cast<int>(std::strlen(out));
}

int PhoneContactEdit(char* name, char* number, int max_length) {
    g_phs.edit_name = name;
    g_phs.edit_number = number;
    g_phs.edit_max = max_length;
    g_phs.edit_changed = false;
    // An OK left over from an earlier menu would otherwise be taken for this dialog's answer.
    ui::menuState.menu_result = 0;
    ui::MenuSetMessage(ui::PROMPT_EDIT_CONTACT, 0);
    ui::MenuRun(&kContactEditMenu, ui::MenuCount(kContactEditItems), ui::PROMPT_EDIT_CONTACT, 0, 1, 0);
    // Both are needed: OK without a change returns 0, and Cancel has already cleared the change
    // flag.
    const bool ok = ui::menuState.menu_result == ui::MENU_RESULT_OK && g_phs.edit_changed;
    g_phs.edit_name = g_phs.edit_number = nullptr;
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------- the call audio options

namespace {

// A setting stepped by the arrows: increase adds one, decrease takes one away, kept in lo..hi.
// True when the action was a step.
bool StepAudioSetting(frame::GlobalSetting& setting, int action, int lo, int hi) {
    int value = setting;
    if (action == ui::MENU_INCREASE) ++value;
    else if (action == ui::MENU_DECREASE) --value;
    else return false;
    // A step past the end is clamped and still returns true: 9 stepped up with a limit of 9 stays
    // 9. On a plain draw the function returns false before this, so the callers leave the call's
    // audio alone.
    frame::GlobalSettingSet(setting, std::clamp(value, lo, hi), 1);
    return true;
}

bool CallInProgress() { return pPhone && pPhone->IsCallActive(); }

void ShowAudioNumber(int key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

}  // namespace

void PhoneMicLevelOption(int action, int key, const ui::MenuItem*) {
    // The step comes first in the condition, so the new level is stored with or without a call.
    // The stored 0 to 9 is shown as 1 to 10.
    if (StepAudioSetting(frame::Globals.PhoneMicPh, action, 0, 9) && CallInProgress()) pPhone->SetCallAudio(true, false);
    ShowAudioNumber(key, frame::Globals.PhoneMicPh + 1);
}

void PhoneHeadphoneLevelOption(int action, int key, const ui::MenuItem*) {
    // The limits match the 11 entries of the level tables in phone.cpp, and SetCallCodec reads the
    // stored setting, so the step must come before it.
    if (StepAudioSetting(frame::Globals.PhoneHeadPh, action, 0, 10) && CallInProgress()) pPhone->SetCallCodec(true);
    ShowAudioNumber(key, frame::Globals.PhoneHeadPh);
}

void PhoneListenOption(int action, int key, const ui::MenuItem*) {
    static constexpr int kTexts[3] = {ui::PROMPT_SPEAKERS, ui::PROMPT_HEADPHONES_WIRED_BT,
                                      ui::PROMPT_SPEAKERS_AND_HEADPHONES};
    // SetCallCodec(true) is right for mode 0 too: it reads the setting itself and takes its off
    // branch then.
    if (StepAudioSetting(frame::Globals.PhoneSpkMode, action, 0, 2) && CallInProgress()) pPhone->SetCallCodec(true);
    // A stored value outside 0 to 2 is clamped here, since it would index past the three texts.
    ui::MenuShowValue(key, T(kTexts[std::clamp<int>(frame::Globals.PhoneSpkMode, 0, 2)]));
}

void PhoneAudioModeOption(int action, int key, const ui::MenuItem*) {
    if (pPhone) {
        if (action == ui::MENU_INCREASE) pPhone->AudioModeUp();
        else if (action == ui::MENU_DECREASE) pPhone->AudioModeDown();
    }
    // The text is asked for after the step, so it names the mode the phone really took.
    ui::MenuShowValue(key, T(pPhone ? pPhone->AudioModeText() : ui::PROMPT_OFF));
}

void PhoneRingerMenu() {
    ui::MenuRun(&kRingerMenu, ui::MenuCount(kRingerItems), ui::PROMPT_RINGER_MENU, 0, 1, 0);
    // The timers go before the sounds are stopped, so no test expiry is left waiting once the menu
    // is closed.
    for (int* timer : {&g_phs.ringer_timer, &g_phs.notify_timer}) {
        if (*timer >= 0) {
            frame::TimerStop(*timer);
            frame::TimerFree(timer);
        }
    }
    if (pPhone) {
        // These calls run on the logic thread and wait for the sound threads, so they also collect
        // a thread that the test timer only asked to end.
        pPhone->PhoneRingerStop();
        pPhone->PhoneNotifyStop();
    }
}

}  // namespace comm
