// The Bluetooth menus and their panels. The "BlueTooth Menu" shows the modules' status beside
// its rows; the speaker menu the speaker link's state; the test menu the two test links.
// The device lists page through 14 devices at a time.
#include "bt_menus.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "BTModule.h"
#include "bt_devices.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/sync.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

// ---------------------------------------------------------------- the rules

int BtMenuRows(bool bluetooth_board, bool module_b) { return bluetooth_board && module_b ? 10 : 8; }
// The count cuts kSpeakerItems short from its end, so the order of that table matters: 9 shows it
// whole, and 6 leaves off the last three rows (bass, treble and beep).
int BtSpeakerMenuRows(bool bluetooth_board) { return bluetooth_board ? 9 : 6; }
// The count cuts kTestItems from its end. Module B's three rows stand last, so 12 becomes 9
// without that module. With module A alone and no Bluetooth board the result is 8, which also
// drops the beep row.
int BtTestMenuRows(bool bluetooth_board, bool module_b) {
    const int rows = module_b ? 12 : 9;
    return bluetooth_board ? rows : rows - 1;
}

// Pages wrap round. With 30 devices the first index goes 0, 14, 28 and then back to 0, because 42
// is past the count. A count that fits one page gives 0 each time.
int BtNextDevicePage(int first, int count) {
    const int next = first + BT_DEVICE_ROWS_PER_PAGE;
    return next >= count ? 0 : next;
}

// The last page may be short: 30 devices with first at 28 give 2 rows. The clamp turns an empty
// list, or a first index past the end, into 0 rows instead of a negative number.
int BtDevicePageRows(int first, int count) { return std::clamp(count - first, 0, BT_DEVICE_ROWS_PER_PAGE); }

bool BtPhoneCapable(const int version[4]) { return version[0] >= 3 && version[3] >= 165; }

// The address stands in for a device without a name, so a row has something to be recognised by.
// The newline puts the profile text on the key's second line.
std::string BtDeviceRowText(const std::string& name, const std::string& address, uint16_t profiles) {
    return (name.empty() ? address : name) + "\n" + BtProfileText(profiles);
}

// Packs the connected links to the front of out, module A's before module B's, and returns how
// many there are. Entries past that count are left as they were, so the caller has to pass an
// array that already holds nulls there.
int BtConnectedLinks(BTProfile* a_link, bool a_connected, BTProfile* b_link, bool b_connected, BTProfile* out[2]) {
    int n = 0;
    if (a_link && a_connected) {
        out[n++] = a_link;
        if (b_link && b_connected) out[n++] = b_link;
    } else if (b_link && b_connected) {
        out[n++] = b_link;
    }
    return n;
}

namespace {

// A host that has not set the hook counts as having no Bluetooth board, which gives the shorter
// menus.
bool Board() { return BtHost.bluetooth_board && BtHost.bluetooth_board(); }
bool ModuleBOpen() { return g_btModuleB.m_portIsOpen.load() != 0; }

// Menu state kept between option calls.
struct BtMenuState {
    // Not owned. Filled just before the menu runs and set back to null after it; a null entry
    // marks an unused row.
    BTProfile* connected[2] = {nullptr, nullptr};   // the links of "Connected Devices"
    // Decides what a press on a paired device does: unpair when set, connect when not. It survives
    // paging and repeated unpairing, and BtPairedDevicesMenu clears it before and after the menu
    // runs.
    bool unpair_mode = false;
    int first = 0;          // the first device shown
    // Length of the visible list being paged, whether paired or found.
    int device_count = 0;
    int fixed_rows = 0;     // rows above the device rows
    // The profile filter the paired list was opened with, kept so that UnpairPaired can count the
    // same selection again.
    uint16_t paired_bits = 0;
    // Visible index of the row pressed in the found list; stays -1 when that menu ends without a
    // choice.
    int found_choice = -1;
    // Set only once a pairing has succeeded and the link is connected. RouteTest and DropTestLink
    // do nothing for a module whose entry is null.
    BTProfile* test_link[2] = {nullptr, nullptr};   // module A, module B
    // The last headset connected in the test menu. While the address is set, PairHeadset goes
    // straight to that device without an inquiry, which lets the same headset be tried on the
    // other module. BtTestMenu clears both texts when it starts.
    std::string test_address, test_name;
    bool test_tone = false;
    // Owned here: BtTestSoundStart creates the thread, StopSound joins and deletes it.
    plat::Thread* sound = nullptr;
};
// One instance serves all these menus. The paired and the found list share first and device_count,
// so their entry functions set both before building any rows.
BtMenuState g_bm;

// ---------------------------------------------------------------- panels

constexpr uint32_t kPanelGrey = 0xDDDDDD;
constexpr int kMenuLeft = 5;

// A framed grey panel with its title in the top edge.
void DrawPanel(int left, int top, int width, int height, const char* title, const char* what) {
    // The black rectangle is filled first and the grey one, a pixel smaller on each side, goes
    // over it. What stays visible of the black is the one-pixel frame.
    ui::FillRectColor(left, top, left + width, top + height, 0x000000);
    ui::FillRectColor(left + 1, top + 1, left + width - 1, top + height - 1, kPanelGrey);
    ui::MenuTracePanel(left, top, left + width, top + height, what);
    char line[128];
    std::snprintf(line, sizeof line, " %s ", title);
    // Six pixels above the top edge, so the title sits across the frame line. The spaces put round
    // it in the buffer keep the line from touching the letters.
    ui::MenuDrawTextAt(left + 10, top - 6, 0x000000, kPanelGrey, line, 1, 1);
}

// Uses the panel's grey as the text background, so DrawPanel has to come first.
void PanelLine(int x, int y, const std::string& text) { ui::MenuDrawTextAt(x, y, 0x000000, kPanelGrey, text.c_str(), 0, 0); }

// The format must take exactly two strings, a and then b. The result is cut at 399 characters.
std::string Format(const char* format, const char* a, const std::string& b) {
    char line[400];
    std::snprintf(line, sizeof line, format, a, b.c_str());
    return line;
}

// Copies the text while m_textLock is held, since the string may be changed by other code that
// takes this lock. The copy is made before the lock is released, so the caller can use it freely.
std::string OwnAddress(BTModule& m) {
    std::lock_guard<std::mutex> lk(m.m_textLock);
    return m.m_ownAddress;
}

std::string Pin(BTModule& m) {
    std::lock_guard<std::mutex> lk(m.m_textLock);
    return m.m_pin;
}

// The leading spaces indent the version under the address line that the status panel draws above
// it.
std::string VersionLine(BTModule& m) {
    char line[128];
    std::snprintf(line, sizeof line, "      %s %d.%d.%d.%d", ui::PromptText(ui::PROMPT_FIRMWARE_VERSION_LABEL), m.m_version[0], m.m_version[1], m.m_version[2],
                  m.m_version[3]);
    return line;
}

std::string BuiltInLabel() { return std::string(ui::PromptText(ui::PROMPT_SYNTH_BUILTIN)) + ":"; }

// Shows a message box with a prompt's text.
void Tell(int prompt) { ui::PromptBox(ui::MB_OK, prompt); }
// Any answer other than Yes counts as No, including a box closed some other way.
bool Ask(int prompt) { return ui::PromptBox(ui::MB_YESNO, prompt) == ui::MB_ANSWER_YES; }

// ---------------------------------------------------------------- value rows

void ApplyGains(int module) {
    // BtModuleSetGain takes the input and the output gain together, so a change of one sends both
    // from the stored settings.
    if (module == 0) BtModuleSetGain(g_btModuleA, frame::Globals.BTInputGainA, frame::Globals.BTOutputGainA);
    else BtModuleSetGain(g_btModuleB, frame::Globals.BTInputGainB, frame::Globals.BTOutputGainB);
}

// Steps a setting by the action and shows its value.
void StepSetting(frame::GlobalSetting& setting, int action, int key, bool on_off) {
    // Any action other than increase or decrease leaves the setting alone and goes on to show it.
    // The value is read again from the setting after the step, so the row shows what was really
    // stored.
    if (action == ui::MENU_INCREASE) frame::GlobalSettingSet(setting, setting + 1, 1);
    else if (action == ui::MENU_DECREASE) frame::GlobalSettingSet(setting, setting - 1, 1);
    // An on/off row shows On for any value but 0.
    if (on_off) {
        ui::MenuShowValue(key, ui::PromptText(setting ? ui::PROMPT_ON : ui::PROMPT_OFF));
    } else {
        char value[16];
        std::snprintf(value, sizeof value, "%d", static_cast<int>(setting));
        ui::MenuShowValue(key, value);
    }
}

// Shared body of the four gain rows. The module gets its gains after every action, so it follows
// the stored settings even when the row is merely drawn.
void GainOption(int action, int key, const ui::MenuItem* item, frame::GlobalSetting& setting, int module) {
    (void)item;
    StepSetting(setting, action, key, false);
    ApplyGains(module);
}
// A menu row can name only a plain function with these three parameters, so each gain has a small
// one of its own that adds the setting and the module number (0 for A, 1 for B).
void InputGainA(int action, int key, const ui::MenuItem* item) { GainOption(action, key, item, frame::Globals.BTInputGainA, 0); }
void OutputGainA(int action, int key, const ui::MenuItem* item) { GainOption(action, key, item, frame::Globals.BTOutputGainA, 0); }
void InputGainB(int action, int key, const ui::MenuItem* item) { GainOption(action, key, item, frame::Globals.BTInputGainB, 1); }
void OutputGainB(int action, int key, const ui::MenuItem* item) { GainOption(action, key, item, frame::Globals.BTOutputGainB, 1); }

// The setting is stored whether or not a speaker is there. A connected speaker is then routed
// again with both paths on, no SCO and no mute; without one the route is left untouched.
void SpeakerSetting(int action, int key, frame::GlobalSetting& setting) {
    StepSetting(setting, action, key, false);
    if (BtProfileIsConnected(&BtSpeakerProfile())) BtSpeakerRoute(BtSpeakerLink(), false, false, true, true, false);
}
// The volume is kept in the setting called BTSpeakerTone. BtTestMenu saves, overwrites and
// restores that same setting.
void SpeakerVolume(int action, int key, const ui::MenuItem*) { SpeakerSetting(action, key, frame::Globals.BTSpeakerTone); }
void SpeakerBass(int action, int key, const ui::MenuItem*) { SpeakerSetting(action, key, frame::Globals.BTSpeakerBass); }
void SpeakerTreble(int action, int key, const ui::MenuItem*) { SpeakerSetting(action, key, frame::Globals.BTSpeakerTreble); }
// The profile gets the setting as read back after the step, and this happens whether or not a
// speaker is connected.
void SpeakerBeep(int action, int key, const ui::MenuItem*) {
    StepSetting(frame::Globals.BTSpkBeep, action, key, true);
    BtSpeakerProfile().SetAudio(frame::Globals.BTSpkBeep != 0);
}

// ---------------------------------------------------------------- device lists

void DeviceRow(int action, int key, const ui::MenuItem* item);
// Declared ahead because of a circle: the list builders put these functions into rows, and the
// functions rebuild the list through those same builders.
void PairedCommand(int action, int key, const ui::MenuItem* item);
void FoundCommand(int action, int key, const ui::MenuItem* item);
void ConnectedRow(int action, int key, const ui::MenuItem* item);

// Device rows: rows 0 to 3 of columns 0, 2, 4 and 6 (the 14th at row 1 of column 6... see
// below), drawn as wide keys.
constexpr uint8_t kDeviceKeys[BT_DEVICE_ROWS_PER_PAGE] = {
    ui::KeyAt(0, 0), ui::KeyAt(1, 0), ui::KeyAt(2, 0), ui::KeyAt(3, 0), ui::KeyAt(0, 2), ui::KeyAt(1, 2), ui::KeyAt(2, 2),
    ui::KeyAt(3, 2), ui::KeyAt(0, 4), ui::KeyAt(1, 4), ui::KeyAt(2, 4), ui::KeyAt(3, 4), ui::KeyAt(0, 6), ui::KeyAt(1, 6),
};
constexpr int kDeviceKeyType = 8;   // a wide key

// Room for three command rows and a full page of 14. The array is rewritten in place for each page
// while kPairedMenu keeps pointing at it, so the builder's return value is the only record of how
// many entries are valid.
ui::MenuItem g_list_items[3 + BT_DEVICE_ROWS_PER_PAGE];
const ui::MenuTab kPairedMenu = {0, g_list_items};
// Two command rows and a full page; refilled in the same way as the paired list.
ui::MenuItem g_found_items[2 + BT_DEVICE_ROWS_PER_PAGE];
const ui::MenuTab kFoundMenu = {0, g_found_items};
// The OK row and at most two links, one for each module.
ui::MenuItem g_connected_items[3];
const ui::MenuTab kConnectedMenu = {0, g_connected_items};

// The reverse of kDeviceKeys: the key at row 2, column 2 gives slot 6. The result -1 means the key
// is no device row, which FoundCommand uses to recognise its More key.
int DeviceSlot(int key) {
    for (int i = 0; i < BT_DEVICE_ROWS_PER_PAGE; ++i)
        if (kDeviceKeys[i] == key) return i;
    return -1;
}

// Fills the table for the page that starts at g_bm.first and returns its length. With 20 devices
// and first at 14 there are 3 command rows and 6 device rows, so 9. Set first and device_count
// before the call and hand the result to the menu.
int BuildPairedItems() {
    int n = 0;
    g_list_items[n++] = ui::MenuItem{PairedCommand, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_UNPAIR};
    g_list_items[n++] = ui::MenuItem{PairedCommand, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_list_items[n++] = ui::OkItem(ui::KeyAt(4, 8));
    g_bm.fixed_rows = n;
    for (int r = 0; r < BtDevicePageRows(g_bm.first, g_bm.device_count); ++r)
        g_list_items[n++] = ui::MenuItem{DeviceRow, -1, 1, kDeviceKeys[r], kDeviceKeyType};
    return n;
}

// As for the paired list but without an Unpair row. FoundCommand serves both the More key and the
// devices, telling them apart by the key's slot.
int BuildFoundItems() {
    int n = 0;
    g_found_items[n++] = ui::MenuItem{FoundCommand, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_found_items[n++] = ui::OkItem(ui::KeyAt(4, 8));
    for (int r = 0; r < BtDevicePageRows(g_bm.first, g_bm.device_count); ++r)
        g_found_items[n++] = ui::MenuItem{FoundCommand, -1, 1, kDeviceKeys[r], kDeviceKeyType};
    return n;
}

// The record behind a visible index of the paired or the found table.
BtDeviceRecord VisibleRecord(int visible, bool found) {
    // Held across the index lookup and the copy, so the visible list and the table it points into
    // cannot change between the two. The caller gets a copy and needs no lock.
    std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
    const int i = BtVisibleIndex(visible);
    const std::vector<BtDeviceRecord>& t = found ? g_BtTables.found : g_BtTables.paired;
    // An index that points at no record gives an empty one, which callers can test with empty().
    if (i < 0 || i >= static_cast<int>(t.size())) return {};
    return t[static_cast<size_t>(i)];
}

void DrawDeviceKey(int key, const BtDeviceRecord& r) {
    ui::MenuKeyText(key, kDeviceKeyType, BtDeviceRowText(r.name, r.address, r.profiles).c_str(), 0, 0, 0);
}

// The row count differs between pages, the last one often being shorter, so the menu is given the
// rebuilt table with its new count before the redraw.
void ShowListPage(bool paired) {
    ui::MenuSetCurrent(paired ? &kPairedMenu : &kFoundMenu, paired ? BuildPairedItems() : BuildFoundItems());
    ui::MenuRedraw();
}

// A device chosen in "Paired Devices": connect its idle link.
void ConnectPaired(int visible) {
    const BtDeviceRecord r = VisibleRecord(visible, false);
    // An empty record means the row no longer has a device behind it; nothing is asked then.
    if (r.empty() || !Ask(ui::PROMPT_CONNECT_TO_DEVICE_Q)) return;
    // Only a record whose profiles are exactly the phone bit is held to the firmware test. A
    // device that offers other profiles as well goes on to the connection attempt.
    if (r.profiles == BT_PHONE && !BtPhoneCapable(g_btModuleA.m_version)) {
        Tell(ui::PROMPT_DEVICE_NOT_CAPABLE_OF_PHONE);
        return;
    }
    BTProfile* link = BtFindIdleProfile(r.profiles);
    int ok = 0;
    {
        // The block ends the life of the wait box before a message box can come up. Without an
        // idle link, ok stays 0 and the user is told that the connection failed.
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        if (link) ok = BtConnectProfile(link, BtVisibleIndex(visible), false);
    }
    // A nonzero ok implies that link is not null, so the order of the two tests matters. Success
    // closes the list; after a failure it stays open for another try.
    if (ok && BtProfileIsConnected(link)) ui::MenuEnd();
    else Tell(ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void UnpairPaired(int visible) {
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        // The 3 is both module bits, so the pairing goes from module A and module B alike.
        BtUnpairIndex(BtVisibleIndex(visible), 3);
    }
    // The removal changes the table, so the visible list is built and counted again with the same
    // filter before any row is drawn from it.
    g_bm.device_count = BtCountPaired(g_bm.paired_bits);
    if (g_bm.device_count <= 0) {
        ui::MenuEnd();
        return;
    }
    // The page shown may have vanished. With 15 devices and first at 14, unpairing the last one
    // leaves 14, and the list goes back to its first page.
    if (g_bm.first >= g_bm.device_count) g_bm.first = 0;
    ShowListPage(true);
}

void DeviceRow(int action, int key, const ui::MenuItem*) {
    const int slot = DeviceSlot(key);
    if (slot < 0) return;
    // The slot counts from the top of the page: slot 3 on the page starting at 14 is visible index
    // 17.
    const int visible = g_bm.first + slot;
    if (action == ui::MENU_DRAW) {
        DrawDeviceKey(key, VisibleRecord(visible, false));
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (g_bm.unpair_mode) UnpairPaired(visible);
    else ConnectPaired(visible);
}

// Serves the Unpair and the More key, told apart by the key text. Unpair only switches the mode
// and the message; the removal happens when a device row is pressed next.
void PairedCommand(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    if (item->text == ui::PROMPT_UNPAIR) {
        g_bm.unpair_mode = true;
        ui::MenuSetMessage(ui::PROMPT_SELECT_DEVICE_TO_UNPAIR, 0);
        ui::MenuDrawMessage();
    } else if (g_bm.device_count > BT_DEVICE_ROWS_PER_PAGE) {
        // Reached only with more than 14 devices. On a single page the More key does nothing.
        g_bm.first = BtNextDevicePage(g_bm.first, g_bm.device_count);
        ShowListPage(true);
    }
}

void FoundCommand(int action, int key, const ui::MenuItem* item) {
    // A draw call is accepted without an item because the key alone tells what to draw.
    if (!item && action != ui::MENU_DRAW) return;
    const int slot = DeviceSlot(key);
    if (action == ui::MENU_DRAW) {
        if (slot >= 0) DrawDeviceKey(key, VisibleRecord(g_bm.first + slot, true));
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (slot >= 0) {
        // The choice is left in the shared state because a row function cannot return a value;
        // BtFoundDevicesMenu hands it on once the menu has ended.
        g_bm.found_choice = g_bm.first + slot;
        ui::MenuEnd();
    } else if (g_bm.device_count > BT_DEVICE_ROWS_PER_PAGE) {
        g_bm.first = BtNextDevicePage(g_bm.first, g_bm.device_count);
        ShowListPage(false);
    }
}

// Takes at most 2 rows, the most the table has room for beside OK. With 0 rows the OK key stands
// alone.
int BuildConnectedItems(int rows) {
    int n = 0;
    g_connected_items[n++] = ui::OkItem(ui::KeyAt(4, 8));
    for (int r = 0; r < rows; ++r) g_connected_items[n++] = ui::MenuItem{ConnectedRow, -1, 1, kDeviceKeys[r], kDeviceKeyType};
    return n;
}

void ConnectedRow(int action, int key, const ui::MenuItem*) {
    const int slot = DeviceSlot(key);
    // Two links are the most there can be, so keys past the second device row, and rows whose link
    // is gone, are ignored.
    if (slot < 0 || slot > 1 || !g_bm.connected[slot]) return;
    BTProfile* link = g_bm.connected[slot];
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, kDeviceKeyType, BtDeviceRowText(link->Name(), link->Address(), link->m_profiles).c_str(), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE || !Ask(ui::PROMPT_DISCONNECT_FROM_DEVICE_Q)) return;
    link->Disconnect();
    // Keeps the links packed at the front. When the first of two is dropped, the second moves up
    // to slot 0; when the second is dropped, the first stays. Either way slot 1 ends up empty, so
    // at most one row remains to be shown.
    if (slot == 0) g_bm.connected[0] = g_bm.connected[1];
    g_bm.connected[1] = nullptr;
    const int rows = g_bm.connected[0] ? 1 : 0;
    if (!rows) {
        ui::MenuEnd();
        return;
    }
    ui::MenuSetCurrent(&kConnectedMenu, BuildConnectedItems(rows));
    ui::MenuRedraw();
}

void ConnectedDevicesMenu() {
    // Module A's port must be open for this screen, even to show a link on module B.
    if (!g_btModuleA.m_portIsOpen.load()) return;
    // Each link pointer is loaded once, so the null test, the connection test and the menu all
    // work on the same link even if the module's own pointer changes meanwhile.
    BTProfile* a = g_btModuleA.m_link.load();
    BTProfile* b = g_btModuleB.m_link.load();
    const int rows = BtConnectedLinks(a, a && BtProfileIsConnected(a), b, b && BtProfileIsConnected(b), g_bm.connected);
    if (!rows) return;
    ui::MenuRun(&kConnectedMenu, BuildConnectedItems(rows), ui::PROMPT_PHONE_CONFIGURATION, 1, 1, 0);
    // Drops the pointers once the menu is over. It also provides the nulls that BtConnectedLinks
    // relies on next time, as it does not write the entries it has no link for.
    g_bm.connected[0] = g_bm.connected[1] = nullptr;
}

// Repeats the inquiry for the bits until devices are found, it fails or an input that reads
// as 0 (Cancel) arrives; the number found (0 when none).
int DiscoverUntilFound(uint16_t profiles, uint8_t module_bits) {
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 1, ui::ProgressBox::MODE_MESSAGE);
    for (;;) {
        const int n = BtDiscoverDevices(profiles, true, module_bits);
        // A positive count and a failure both end the search; the failure's negative number is
        // returned as 0. Only an inquiry that ran and found nothing is repeated.
        if (n != 0) return std::max(n, 0);
        // Cancel is looked at between inquiries, so a press takes effect when the running inquiry
        // has returned.
        if (panel.CheckCancel()) return 0;
        if (BtHost.read_input && BtHost.read_input() == 0) return 0;
    }
}

// One found device: the only one, or the one the user chooses; -1 none.
int ChooseFound(int count) {
    // A single device is taken without asking, as index 0. With several the list is shown, and
    // leaving it without a choice gives -1 just as an empty search does.
    if (count <= 0) return -1;
    return count == 1 ? 0 : BtFoundDevicesMenu(count);
}

// ---------------------------------------------------------------- the Bluetooth menu

void BtMenuCommand(int action, int key, const ui::MenuItem* item);
// clang-format off
const ui::MenuItem kBtMenuItems[] = {
    //  option       caption                            cells  place            type             key text
    {BtMenuCommand,  -1,                                 1,     ui::KeyAt(0, 0), kDeviceKeyType,  ui::PROMPT_CONNECTED_DEVICES},
    {BtMenuCommand,  -1,                                 1,     ui::KeyAt(1, 0), kDeviceKeyType,  ui::PROMPT_PAIRED_DEVICES},
    {BtMenuCommand,  -1,                                 1,     ui::KeyAt(2, 0), kDeviceKeyType,  ui::PROMPT_AVAILABLE_DEVICES},
    {BtMenuCommand,  -1,                                 1,     ui::KeyAt(3, 0), kDeviceKeyType,  ui::PROMPT_RESET_BT_MODULE},
    {InputGainA,     ui::PROMPT_MODULE_INPUT_VOLUME,     2,     ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {OutputGainA,    ui::PROMPT_MODULE_OUTPUT_VOLUME,    2,     ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {InputGainB,     ui::PROMPT_MODULE_INPUT_VOLUME,     2,     ui::KeyAt(2, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {OutputGainB,    ui::PROMPT_MODULE_OUTPUT_VOLUME,    2,     ui::KeyAt(3, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
};
// clang-format on
const ui::MenuTab kBtMenu = {0, kBtMenuItems};

// Worked out afresh on each call, since a reset of the modules can change whether module B is
// open.
int CurrentBtMenuRows() { return BtMenuRows(Board(), ModuleBOpen()); }

// Puts the Bluetooth menu back after a screen of its own.
void BackToBtMenu() {
    // A submenu leaves its own table as the current one, so the table and the row count come
    // first, then resume, title and redraw. The status panel is drawn last, on top of the redrawn
    // screen.
    ui::MenuSetCurrent(&kBtMenu, CurrentBtMenuRows());
    ui::MenuResume();
    ui::MenuSetMessage(ui::PROMPT_BLUETOOTH_MENU, 0);
    ui::MenuRedraw();
    BtStatusPanelDraw(0);
}

void AvailableDevices() {
    int n;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        // The 3 lets both modules search.
        n = BtDiscoverDevices(0, true, 3);
    }
    const int chosen = ChooseFound(n);
    if (chosen < 0) return;
    // The found device's own profiles decide which link is used. If no suitable link is idle,
    // pairing is skipped and the failure message follows.
    BTProfile* link = BtFindIdleProfile(BtFoundDeviceProfiles(chosen));
    int ok = 0;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        if (link) ok = BtPairDevice(link, chosen, 3);
    }
    if (!ok || !BtProfileIsConnected(link)) Tell(ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void BtMenuCommand(int action, int key, const ui::MenuItem* item) {
    // The module status panel comes with the menu: the first row draws it.
    if (action == ui::MENU_DRAW && key == ui::KeyAt(0, 0) && ui::MenuCurrentTable() == &kBtMenu) BtStatusPanelDraw(0);
    if (action == ui::MENU_DRAW || !item || action != ui::MENU_INCREASE) return;
    // One function serves all the wide keys, so the key text tells which was pressed. The cases
    // that open other screens finish with BackToBtMenu; the reset opens none and repairs the menu
    // itself.
    switch (item->text) {
    case ui::PROMPT_CONNECTED_DEVICES:
        ConnectedDevicesMenu();
        BackToBtMenu();
        break;
    case ui::PROMPT_PAIRED_DEVICES:
        BtPairedDevicesMenu(0);
        BackToBtMenu();
        break;
    case ui::PROMPT_AVAILABLE_DEVICES:
        AvailableDevices();
        BackToBtMenu();
        break;
    case ui::PROMPT_RESET_BT_MODULE: {
        // The reset may open or lose module B's port, which changes the row count between 8 and
        // 10. The count before is compared with the one after, and the menu is rebuilt only when
        // they differ.
        const int before = ui::MenuItemCount();
        BtModulesStart(1);
        if (CurrentBtMenuRows() != before) {
            ui::MenuSetCurrent(&kBtMenu, CurrentBtMenuRows());
            ui::MenuRedraw();
        }
        BtStatusPanelDraw(0);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- the speaker menu

void SpeakerCommand(int action, int key, const ui::MenuItem* item);
// clang-format off
const ui::MenuItem kSpeakerItems[] = {
    {SpeakerCommand, -1,                           1, ui::KeyAt(0, 0), kDeviceKeyType,  ui::PROMPT_PAIRED_DEVICES},
    {SpeakerCommand, -1,                           1, ui::KeyAt(1, 0), kDeviceKeyType,  ui::PROMPT_PAIR_TO_SPEAKER},
    {SpeakerCommand, -1,                           1, ui::KeyAt(2, 0), kDeviceKeyType,  ui::PROMPT_DISCONNECT},
    {SpeakerVolume,  ui::PROMPT_OUTPUT_VOLUME,     2, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {SpeakerBass,    ui::PROMPT_BASS,              2, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {SpeakerTreble,  ui::PROMPT_TREBLE,            2, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {SpeakerBeep,    ui::PROMPT_BLUETOOTH_BEEP_OUTPUT, 2, ui::KeyAt(3, 6), ui::SM_MENU_KEY, ui::PROMPT_OFF, ui::PROMPT_ON},
};
// clang-format on
const ui::MenuTab kSpeakerMenu = {0, kSpeakerItems};

void PairToSpeaker() {
    // Pairing needs module A's port and is not offered while test mode is on; the key then has no
    // effect.
    if (!g_btModuleA.m_portIsOpen.load() || ui::TestModeOn()) return;
    const int chosen = ChooseFound(DiscoverUntilFound(BT_SPEAKER, 3));
    if (chosen < 0) return;
    int ok;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        // Pairs onto the speaker profile itself, not onto whichever link is idle, because the
        // status panel and the sound settings of this menu look at that profile.
        ok = BtPairDevice(&BtSpeakerProfile(), chosen, 3);
    }
    if (!ok || !BtProfileIsConnected(&BtSpeakerProfile())) Tell(ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

// Restores the menu after another screen has taken its place. The status panel is not drawn here
// because SpeakerCommand does so after each key it handles.
void BackToSpeakerMenu() {
    ui::MenuSetCurrent(&kSpeakerMenu, BtSpeakerMenuRows(Board()));
    ui::MenuResume();
    ui::MenuSetMessage(ui::PROMPT_BLUETOOTH_SPEAKER_MENU, 0);
    ui::MenuRedraw();
}

void SpeakerCommand(int action, int, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        BtSpeakerStatusDraw();
        return;
    }
    if (action != ui::MENU_INCREASE || !item) return;
    switch (item->text) {
    case ui::PROMPT_PAIRED_DEVICES:
        BtPairedDevicesMenu(BT_SPEAKER);
        BackToSpeakerMenu();
        break;
    case ui::PROMPT_PAIR_TO_SPEAKER:
        PairToSpeaker();
        BackToSpeakerMenu();
        break;
    case ui::PROMPT_DISCONNECT:
        // Only a connected speaker is disconnected; otherwise the key just refreshes the panel.
        if (BtProfileIsConnected(&BtSpeakerProfile())) BtSpeakerDisconnect(BtSpeakerLink());
        break;
    default: break;
    }
    // Reached after every key press handled above, so the panel shows the link as the command left
    // it.
    BtSpeakerStatusDraw();
}

// ---------------------------------------------------------------- the test menu

void TestCommand(int action, int key, const ui::MenuItem* item);
// Rows of module B carry the number 2 so one option function serves both modules.
// clang-format off
const ui::MenuItem kTestItems[] = {
    {TestCommand,    -1, 1, ui::KeyAt(2, 0), kDeviceKeyType,  ui::PROMPT_PAIR_TO_HEADSET},
    {TestCommand,    -1, 1, ui::KeyAt(3, 0), kDeviceKeyType,  ui::PROMPT_DISCONNECT_UNPAIR_HEADSET},
    {TestCommand,    -1, 1, ui::KeyAt(4, 0), kDeviceKeyType,  ui::PROMPT_PLAY_SONG},
    {TestCommand,    -1, 1, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_SEND_DEVICE_MIC},
    {TestCommand,    -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_SHUT_UP},
    {TestCommand,    -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_TEST_INPUT_AUDIO},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {TestCommand,    -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_SEND_BEEP},
    {TestCommand,    -1, 1, ui::KeyAt(2, 6), kDeviceKeyType,  ui::PROMPT_PAIR_TO_HEADSET, 0, 0, 0, 0, 2},
    {TestCommand,    -1, 1, ui::KeyAt(3, 6), kDeviceKeyType,  ui::PROMPT_DISCONNECT_UNPAIR_HEADSET, 0, 0, 0, 0, 2},
    {TestCommand,    -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PLAY_SONG, 0, 0, 0, 0, 2},
};
// clang-format on
const ui::MenuTab kTestMenu = {0, kTestItems};

// Does nothing on a host without a codec hook. The bytes are copied into a vector to give the hook
// a plain pointer and a length, which are valid only during the call.
void CodecWrite(uint8_t address, std::initializer_list<uint8_t> bytes) {
    if (!BtHost.codec_write) return;
    const std::vector<uint8_t> data(bytes);
    BtHost.codec_write(address, data.data(), static_cast<int>(data.size()));
}

// The codec's Bluetooth audio path for a test: the input levels (the second one only for
// module A) and the path word.
void TestCodecPath(bool with_130, uint8_t level_a, uint8_t level_b, std::initializer_list<uint8_t> path) {
    // Address 132 is always written. Address 130 gets the same two levels when with_130 is set,
    // and the path goes out last.
    CodecWrite(132, {level_a, level_b});
    if (with_130) CodecWrite(130, {level_a, level_b});
    CodecWrite(216, path);
}

// Stops the player and the tone before joining, so that the thread is not left playing a whole
// song while the menu waits. A beep thread may still hold the join until its timer runs out.
// Calling this with no sound running is fine.
void StopSound() {
    speech::Mp3Stop(1);
    device::ToneStop();
    if (g_bm.sound) {
        g_bm.sound->join();
        delete g_bm.sound;
        g_bm.sound = nullptr;
    }
}

// The audio link of a test module: module A tests through the speaker link, module B through
// the headset link.
BtAudioLink& TestAudioLink(int module) { return module == 0 ? BtSpeakerLink() : BtHeadsetLink(); }

void DropTestLink(int module) {
    BTProfile* link = g_bm.test_link[module];
    if (!link || !BtProfileIsConnected(link)) return;
    // Copied before the disconnect, because the unpairing a second later needs the address and the
    // link may no longer have it by then.
    const std::string address = link->Address();
    link->Disconnect();
    plat::sleep_ms(1000);
    BtUnpairByAddress(address, 3);
    g_bm.test_link[module] = nullptr;
}

void PairHeadset(int module) {
    // Turns the module number into its bit: 0 gives 1 for module A, 1 gives 2 for module B.
    const uint8_t bits = static_cast<uint8_t>(module == 0 ? 1 : 2);
    int chosen;
    if (!g_bm.test_address.empty()) {
        // Enters the remembered headset as a found device, so the code below can treat it like an
        // inquiry result at index 0.
        BtSetManualDevice(g_bm.test_address, g_bm.test_name, BT_SPEAKER);
        chosen = 0;
    } else {
        chosen = ChooseFound(DiscoverUntilFound(BT_SPEAKER, bits));
    }
    if (chosen < 0) return;
    // Must match TestAudioLink: module A uses the speaker profile, module B the headset profile.
    // Otherwise the test would route the audio of a link other than the one paired here.
    BTProfile* link = module == 0 ? &BtSpeakerProfile() : &BtHeadsetProfile();
    // Taken before pairing so that the address is still at hand if the attempt fails and has to be
    // undone.
    const BtDeviceRecord found = VisibleRecord(chosen, true);
    int ok;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        ok = BtPairDevice(link, chosen, bits);
    }
    if (ok && BtProfileIsConnected(link)) {
        g_bm.test_link[module] = link;
        g_bm.test_address = link->Address();
        g_bm.test_name = link->Name();
    } else {
        Tell(ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
        // The pairing is removed only when the pair call itself failed. If it succeeded but the
        // link is not connected, the user is told and the pairing stays.
        if (!ok) BtUnpairByAddress(found.address, 3);
    }
}

// Routes a test link: off, SCO wanted, both paths or the first alone, muted.
void RouteTest(int module, bool sco, bool second_path, bool muted) {
    // Without a paired test link nothing is routed, so the test keys can be pressed in any order.
    if (g_bm.test_link[module]) BtSpeakerRoute(TestAudioLink(module), false, sco, true, second_path, muted);
}

void TestCommand(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) {
        if (action == ui::MENU_DRAW) BtTestStatusDraw(0);
        return;
    }
    // Module B's rows carry the number 2; any other number, such as the default, means module A.
    const int module = item->number == 2 ? 1 : 0;
    switch (item->text) {
    case ui::PROMPT_PAIR_TO_HEADSET: PairHeadset(module); break;
    case ui::PROMPT_DISCONNECT_UNPAIR_HEADSET: DropTestLink(module); break;
    case ui::PROMPT_PLAY_SONG:
        // The old sound ends before the route and the codec change under it. BtTestSoundStart
        // stops sounds again, which then finds nothing to do.
        StopSound();
        RouteTest(module, false, true, false);
        // Only module A's test also writes the levels to address 130.
        TestCodecPath(module == 0, 0x7F, 0x9F, {0xFF, 0xFF, 0x00, 0x00, 0xFE, 0x00});
        BtTestSoundStart(0);
        break;
    case ui::PROMPT_SEND_BEEP:
        // The beep row exists for module A alone, and this is the one test that routes with the
        // mute flag set.
        RouteTest(0, false, true, true);
        TestCodecPath(true, 0x7F, 0x9F, {0xFF, 0xFF, 0x00, 0x00, 0xFE, 0x00});
        BtTestSoundStart(1);
        break;
    case ui::PROMPT_SEND_DEVICE_MIC:
        // Microphone tests ask for SCO and use the first path alone, while the song and the beep
        // use both paths without SCO.
        RouteTest(0, true, false, false);
        TestCodecPath(true, 0x7F, 0x9F, {0xFF, 0xFF, 0x00, 0x00, 0xFE, 0x00});
        break;
    case ui::PROMPT_TEST_INPUT_AUDIO:
        StopSound();
        RouteTest(0, true, false, false);
        TestCodecPath(true, 0x68, 0x88, {0x08, 0x08, 0x00, 0x00, 0xFE, 0x00});
        break;
    case ui::PROMPT_SHUT_UP:
        // Switches off the route of every paired test module, whichever one is playing, and then
        // ends the sound. The links stay connected for the next test.
        for (int m = 0; m < 2; ++m)
            if (g_bm.test_link[m]) BtSpeakerRoute(TestAudioLink(m), true, false, true, true, false);
        StopSound();
        break;
    default: break;
    }
    BtTestStatusDraw(0);
}

// Kept apart from BtTestMenu so that the screen audit can show this menu without dropping links or
// changing gains and settings.
void RunTestMenu() {
    const int rows = BtTestMenuRows(Board(), ModuleBOpen());
    ui::MenuRun(&kTestMenu, rows, ui::PROMPT_BLUETOOTH_TEST_MENU, 1, 1, 0);
}

// ---------------------------------------------------------------- the switch menu

void SwitchCommand(int action, int key, const ui::MenuItem* item);
// clang-format off
const ui::MenuItem kSwitchItems[] = {
    {SwitchCommand,  -1, 1, ui::KeyAt(1, 3), kDeviceKeyType,  ui::PROMPT_PAIRED_DEVICES},
    {SwitchCommand,  -1, 1, ui::KeyAt(2, 3), kDeviceKeyType,  ui::PROMPT_PAIR_WITH_SWITCH},
    {SwitchCommand,  -1, 1, ui::KeyAt(3, 3), kDeviceKeyType,  ui::PROMPT_DISCONNECT},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
// clang-format on
const ui::MenuTab kSwitchMenu = {592, kSwitchItems};

void PairSwitch() {
    if (!g_btModuleA.m_portIsOpen.load() || ui::TestModeOn()) return;
    int n;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_SEARCHING_FOR_BLUETOOTH_SWITCH), 1, ui::ProgressBox::MODE_MESSAGE);
        for (;;) {
            // A failed inquiry is raised to 0 and so repeated, unlike in DiscoverUntilFound, where
            // a failure ends the search.
            n = std::max(BtDiscoverDevices(BT_SWITCH, true, 3), 0);
            if (n > 0 || panel.CheckCancel()) break;
            // Any input that reads as 0 or more ends this search, not only Cancel. The count is 0
            // at this point, so nothing is chosen.
            if (BtHost.read_input && BtHost.read_input() >= 0) break;
        }
    }
    const int chosen = ChooseFound(n);
    if (chosen < 0) return;
    BTProfile* link = BtFindIdleProfile(BtFoundDeviceProfiles(chosen));
    int ok = 0;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        if (link) ok = BtPairDevice(link, chosen, 3);
    }
    if (!ok || !BtProfileIsConnected(link)) Tell(ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void SwitchCommand(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    switch (item->text) {
    case ui::PROMPT_PAIRED_DEVICES: BtPairedDevicesMenu(BT_SWITCH); break;
    case ui::PROMPT_PAIR_WITH_SWITCH: PairSwitch(); break;
    case ui::PROMPT_DISCONNECT:
        // One press drops one switch: the loop stops at the first of the two links that is
        // connected, and a second switch needs another press.
        for (int i = 0; i < 2; ++i) {
            BTProfile& link = BtSwitchProfile(i);
            if (BtProfileIsConnected(&link)) {
                link.Disconnect();
                break;
            }
        }
        break;
    default: break;
    }
    // Done after every key, since the paired list or the device choice may have replaced the
    // current table. The row count is fixed here because this menu does not depend on the board or
    // on module B.
    ui::MenuSetCurrent(&kSwitchMenu, ui::MenuCount(kSwitchItems));
    ui::MenuResume();
    ui::MenuRedraw();
}

// ---------------------------------------------------------------- the screen audit

void AuditPairedDevices() {
    // The audit's list: whatever is paired, or two example devices when nothing is.
    if (BtCountPaired(0) > 0) {
        BtPairedDevicesMenu(0);
        return;
    }
    g_bm.first = 0;
    g_bm.device_count = 0;
    ui::MenuRun(&kPairedMenu, BuildPairedItems(), ui::PROMPT_PAIRED_DEVICES, 1, 1, 0);
}
void AuditFoundDevices() {
    // Provides one example device without an inquiry, so the found list has a row to draw.
    BtSetManualDevice("00:07:80:00:00:01", "Test Speaker", BT_SPEAKER);
    BtFoundDevicesMenu(1);
}
// Shows the screen with its OK key alone, so no link is needed and none can be disconnected.
void AuditConnected() { ui::MenuRun(&kConnectedMenu, BuildConnectedItems(0), ui::PROMPT_PHONE_CONFIGURATION, 1, 1, 0); }

// Each line ties a table to the function that brings it on screen. Menus that need a list or a
// set-up first go through one of the functions above.
TOLVERN_MENU_AUDIT(kBtMenu, "", BtMenu);
TOLVERN_MENU_AUDIT(kSpeakerMenu, "", BtSpeakerMenu);
TOLVERN_MENU_AUDIT(kTestMenu, "", RunTestMenu);
TOLVERN_MENU_AUDIT(kPairedMenu, "", AuditPairedDevices);
TOLVERN_MENU_AUDIT(kFoundMenu, "", AuditFoundDevices);
TOLVERN_MENU_AUDIT(kConnectedMenu, "", AuditConnected);
TOLVERN_MENU_AUDIT(kSwitchMenu, "", BtSwitchMenu);

}  // namespace

// ---------------------------------------------------------------- entry points

void BtStatusPanelDraw(int refresh) {
    const int left = kMenuLeft + 274, top = 162;
    DrawPanel(left, top, 400, 120, ui::PromptText(ui::PROMPT_SYSTEM_INFORMATION), "bluetooth status");
    // Lines follow one another and skip a closed module. With both open, module A's lines are at
    // 174 and 193, module B's at 212 and 231 and the PIN at 250, all above the panel's lower edge
    // at 282. With module A alone the PIN moves up to 212.
    int y = top + 12;
    const int x = left + 10;
    if (g_btModuleA.m_portIsOpen.load()) {
        // With refresh 0 the panel shows the values already held; otherwise the module's
        // configuration is read first.
        if (refresh) BtModuleReadConfig(g_btModuleA);
        PanelLine(x, y, Format("%s %s", BuiltInLabel().c_str(), OwnAddress(g_btModuleA)));
        PanelLine(x, y += 19, VersionLine(g_btModuleA));
        y += 19;
    }
    if (ModuleBOpen()) {
        if (refresh) BtModuleReadConfig(g_btModuleB);
        PanelLine(x, y, Format("%s %s", ui::PromptText(ui::PROMPT_OPTIONAL_LABEL), OwnAddress(g_btModuleB)));
        PanelLine(x, y += 19, VersionLine(g_btModuleB));
        y += 19;
    }
    if (g_btModuleA.m_portIsOpen.load()) PanelLine(x, y, Format("%s %s", ui::PromptText(ui::PROMPT_PIN_LABEL), Pin(g_btModuleA)));
    // The column labels above the gain rows.
    PanelLine(kMenuLeft + 3 * 88 + 2, 146 + 2 * 91 - 40, BuiltInLabel());
    // The labels follow the key grid of 88 by 91 pixels. Here x is 5 + 528 + 2 = 535, the column
    // of module B's gain keys, and y is 146 + 182 - 40 = 288, just below the panel. Move the gain
    // rows and these numbers have to move too.
    if (ModuleBOpen()) PanelLine(kMenuLeft + 6 * 88 + 2, 146 + 2 * 91 - 40, ui::PromptText(ui::PROMPT_OPTIONAL_LABEL));
}

void BtSpeakerStatusDraw() {
    // Can be called while some other menu is showing; the panel must not be painted over that one.
    if (ui::MenuCurrentTable() != &kSpeakerMenu) return;
    const int left = kMenuLeft + 274, top = 162;
    DrawPanel(left, top, 400, 80, ui::PromptText(ui::PROMPT_BLUETOOTH_STATUS), "bluetooth speaker status");
    // The speaker's name over "Connected", as the phone's panel shows its phone.
    const bool connected = BtProfileIsConnected(&BtSpeakerProfile());
    int y = top + 20;
    for (const std::string& line :
         BtPhoneStatusLines(connected, connected ? BtSpeakerProfile().Name() : std::string(), 0,
                            ui::PromptText(ui::PROMPT_CONNECTED), ui::PromptText(ui::PROMPT_NOT_CONNECTED), "")) {
        PanelLine(left + 10, y, line);
        y += 19;
    }
}

void BtTestStatusDraw(int refresh) {
    const int left = kMenuLeft + 274, top = 150;
    DrawPanel(left, top, 400, 110, ui::PromptText(ui::PROMPT_SYSTEM_INFORMATION), "bluetooth test status");
    int y = top + 12;
    const int x = left + 10;
    char line[400];
    if (g_btModuleA.m_portIsOpen.load()) {
        if (refresh) BtModuleReadConfig(g_btModuleA);
        PanelLine(x, y, Format("%s %s", BuiltInLabel().c_str(), OwnAddress(g_btModuleA)));
        y += 23;
        if (g_bm.test_link[0] && BtProfileIsConnected(g_bm.test_link[0])) {
            // The prompt's text is itself the format, so every translation of it must hold exactly
            // one %s, for the name. A long name is cut to fit the buffer.
            std::snprintf(line, sizeof line, ui::PromptText(ui::PROMPT_HEADSET_CONNECTED), g_bm.test_link[0]->Name().c_str());
            PanelLine(x, y, line);
        }
        // Advances even when no headset is connected, so module B's lines keep their place when
        // module A's link comes or goes.
        y += 23;
    }
    if (ModuleBOpen()) {
        if (refresh) BtModuleReadConfig(g_btModuleB);
        PanelLine(x, y, Format("%s %s", ui::PromptText(ui::PROMPT_OPTIONAL_LABEL), OwnAddress(g_btModuleB)));
        y += 23;
        if (g_bm.test_link[1] && BtProfileIsConnected(g_bm.test_link[1])) {
            std::snprintf(line, sizeof line, ui::PromptText(ui::PROMPT_SPEAKER_CONNECTED), g_bm.test_link[1]->Name().c_str());
            PanelLine(x, y, line);
        }
    }
}

void BtMenu() {
    ui::MenuSetMessage(ui::PROMPT_BLUETOOTH_MENU, 0);
    ui::MenuRun(&kBtMenu, CurrentBtMenuRows(), ui::PROMPT_BLUETOOTH_MENU, 1, 1, 0);
}

void BtSpeakerMenu() { ui::MenuRun(&kSpeakerMenu, BtSpeakerMenuRows(Board()), ui::PROMPT_BLUETOOTH_SPEAKER_MENU, 1, 1, 0); }

// Counting also builds the visible list that the rows index into, so it has to come before the
// rows are built. With no matching device the function returns without showing a screen.
void BtPairedDevicesMenu(uint16_t profiles) {
    g_bm.paired_bits = profiles;
    g_bm.device_count = BtCountPaired(profiles);
    if (g_bm.device_count <= 0) return;
    g_bm.first = 0;
    g_bm.unpair_mode = false;
    ui::MenuRun(&kPairedMenu, BuildPairedItems(), ui::PROMPT_PAIRED_DEVICES, 1, 1, 0);
    g_bm.unpair_mode = false;
}

// Returns the visible index of the chosen device, or -1 when there is nothing to show or the menu
// ends without a choice. Expects the visible list to be that of the last inquiry or of
// BtSetManualDevice.
int BtFoundDevicesMenu(int count) {
    g_bm.found_choice = -1;
    g_bm.first = 0;
    g_bm.device_count = count;
    if (count <= 0) return -1;
    ui::MenuRun(&kFoundMenu, BuildFoundItems(), ui::PROMPT_AVAILABLE_DEVICES, 1, 1, 0);
    return g_bm.found_choice;
}

void BtTestSoundStart(int tone) {
    // There is one thread pointer, so the previous sound has to be joined before a new one starts.
    StopSound();
    g_bm.test_tone = tone != 0;
    auto* t = new plat::Thread;
    // The tone number is captured by value because this function returns while the thread is still
    // running.
    t->start("bt test sound", [tone] {
        if (tone) {
            // With the beep setting off no tone is played, but the wait below still takes place.
            if (frame::Globals.BTSpkBeep) device::PlayTone(1200, 6500, 0, 0, 0);
            const int timer = device::SoundTimer();
            // Without a timer the wait is skipped and the thread goes straight on to restore the
            // audio route.
            if (timer >= 0) {
                frame::TimerStart(timer, 1500);
                while (!frame::TimerExpired(timer)) plat::sleep_ms(10);
            }
        } else {
            speech::PlaySoundFile("\\Storage Card\\RSP\\T02.mp3", -1000);
        }
        device::AudioRoute();
        return 0;
    });
    g_bm.sound = t;
}

void BtTestMenu() {
    // The test overwrites these three settings with fixed levels, and the keys of other menus
    // would then show them, so the user's values are kept here and put back at the end.
    const int saved_volume = frame::Globals.BTSpeakerTone, saved_bass = frame::Globals.BTSpeakerBass, saved_treble = frame::Globals.BTSpeakerTreble;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        g_bm.test_address.clear();
        g_bm.test_name.clear();
        // Both modules have to be free before testing, so whatever link each open one holds is
        // dropped.
        for (BTModule* m : {&g_btModuleA, &g_btModuleB})
            if (m->m_portIsOpen.load())
                if (BTProfile* link = m->m_link.load()) link->Disconnect();
        g_bm.test_link[0] = g_bm.test_link[1] = nullptr;
        // This value lasts only without a Bluetooth board; the two other branches below replace it
        // with 19 or 14.
        frame::GlobalSettingSet(frame::Globals.BTSpeakerTone, 11, 0);
        if (!Board()) {
            BtModuleSetGain(g_btModuleA, 10, 11);
        } else if (frame::BoardRevision) {
            BtModuleSetGain(g_btModuleA, 8, 12);
            BtModuleSetGain(g_btModuleB, 6, 10);
            frame::GlobalSettingSet(frame::Globals.BTSpeakerTone, 19, 0);
        } else {
            BtModuleSetGain(g_btModuleA, 12, 6);
            BtModuleSetGain(g_btModuleB, 12, 6);
            frame::GlobalSettingSet(frame::Globals.BTSpeakerTone, 14, 0);
        }
        device::OutputWrite(1);
        frame::GlobalSettingSet(frame::Globals.BTSpeakerBass, 6, 0);
        frame::GlobalSettingSet(frame::Globals.BTSpeakerTreble, 6, 0);
    }
    // Returns when the user leaves the menu; everything after it undoes what the test has set up.
    RunTestMenu();
    device::OutputWrite(0);
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    speech::Mp3Stop(1);
    for (int m = 0; m < 2; ++m) {
        BTProfile* link = g_bm.test_link[m];
        if (!link) continue;
        // The route is switched off while the link still exists, then the address is copied, and
        // only then does the link go down. Unpairing follows a second later, so no test headset
        // stays in the paired table.
        BtSpeakerRoute(TestAudioLink(m), true, false, true, true, false);
        const std::string address = link->Address();
        link->Disconnect();
        plat::sleep_ms(1000);
        BtUnpairByAddress(address, 3);
        g_bm.test_link[m] = nullptr;
    }
    StopSound();
    frame::GlobalSettingSet(frame::Globals.BTSpeakerTone, saved_volume, 0);
    frame::GlobalSettingSet(frame::Globals.BTSpeakerBass, saved_bass, 0);
    frame::GlobalSettingSet(frame::Globals.BTSpeakerTreble, saved_treble, 0);
    // The modules are started again first and get the user's stored gains afterwards, replacing
    // the fixed test gains set above.
    BtModulesStart(1);
    ApplyGains(0);
    ApplyGains(1);
    device::AudioRoute();
    // Closed by hand because the box would otherwise live until the function returns, after the
    // menu has been redrawn.
    panel.Close();
    ui::MenuRedraw();
}

// Gives other sources access to the search, which is local to this one; the same goes for the
// choice below.
int BtDiscoverUntilFound(uint16_t profiles, uint8_t module_bits) { return DiscoverUntilFound(profiles, module_bits); }
int BtChooseFoundDevice(int count) { return ChooseFound(count); }

// Both arguments are ignored; it runs the same search and pairing as the switch menu's pair key.
void BtDevicePairMenu(int, int) { PairSwitch(); }

void BtSwitchMenu() { ui::MenuRun(&kSwitchMenu, ui::MenuCount(kSwitchItems), ui::PROMPT_BLUETOOTH_SWITCH_MENU, 1, 1, 0); }

}  // namespace comm
