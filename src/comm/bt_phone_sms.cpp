// The Bluetooth phone's text messages: what message commands the phone supports (found once
// and kept with the paired device), the storages and new-message reports, SUBMIT PDUs out and
// DELIVER PDUs in, and the device's own store of at most 1024 messages in the file "sms".
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bt_devices.h"
#include "bt_phone.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "sms_pdu.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {

// How long an ordinary message command may take, in milliseconds. Listing a storage and handing
// over a finished message get longer limits of their own, 60 and 120 seconds.
constexpr int kSmsCommandMs = 6000;

bool starts_nocase(const std::string& line, const char* word) {
    const size_t n = std::strlen(word);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Reads a decimal number at s[*i] (blanks skipped); -1 when none.
int read_number(const std::string& s, size_t* i) {
    while (*i < s.size() && s[*i] == ' ') ++*i;
    if (*i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[*i]))) return -1;
    long v = 0;
    while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) {
        // Once the value has seven digits further ones are skipped but still consumed, so the
        // result stays below 10,000,000 and fits an int: "12345678" gives 1234567 and *i ends
        // behind the 8.
        if (v < 1000000) v = v * 10 + (s[*i] - '0');
        ++*i;
    }
    return static_cast<int>(v);
}

// The numbers of a line, in order, each after ':' ',' '-' '(' or a blank.
std::vector<int> numbers_of(const std::string& s) {
    // A range yields only its two ends: "(0-3)" gives 0 and 3, not the values between. Collecting
    // stops at 32 numbers, which bounds the work on a long line.
    std::vector<int> out;
    for (size_t i = 0; i < s.size() && out.size() < 32;) {
        // read_number moves i past the digits itself, so only the other branch steps forward.
        if (std::isdigit(static_cast<unsigned char>(s[i]))) out.push_back(read_number(s, &i));
        else ++i;
    }
    return out;
}

// Picks one name from a mask that may hold several storages, by a fixed preference: the combined
// MT, then ME, then SM, then IM for reading or OM for writing. A mask of 3 gives "ME". The result
// is null when the mask has no usable storage for that direction, and callers must test for it
// before they build a command.
const char* storage_name(uint8_t mask, bool writing) {
    if ((mask & BT_STORE_MT) == BT_STORE_MT) return "MT";
    if (mask & BT_STORE_ME) return "ME";
    if (mask & BT_STORE_SM) return "SM";
    if (!writing && (mask & BT_STORE_IM)) return "IM";
    if (writing && (mask & BT_STORE_OM)) return "OM";
    return nullptr;
}

uint8_t single_storage(const std::string& name) { return BtStorageMask(name); }

}  // namespace

uint8_t BtStorageMask(const std::string& list) {
    std::string u(list);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    uint8_t m = 0;
    if (u.find("ME") != std::string::npos) m = BT_STORE_ME;
    // MT has the bits of ME, SM and IM in it (15), so assigning here loses nothing that the ME
    // test set. The later tests only add bits: "ME","SM" gives 3, and "SM","MT" gives 15.
    if (u.find("MT") != std::string::npos) m = BT_STORE_MT;
    if (u.find("SM") != std::string::npos) m |= BT_STORE_SM;
    if (u.find("IM") != std::string::npos) m |= BT_STORE_IM;
    if (u.find("OM") != std::string::npos) m |= BT_STORE_OM;
    return m;
}

void BtChooseCnmi(const std::string& line, uint8_t values[5]) {
    std::memset(values, 0, 5);
    size_t pos = 0;
    // Walks the parenthesised groups from left to right. A line with fewer than five groups leaves
    // the remaining values at 0.
    for (int g = 0; g < 5; ++g) {
        const size_t open = line.find('(', pos);
        if (open == std::string::npos) break;
        const size_t close = line.find(')', open);
        if (close == std::string::npos) break;
        const std::string group = line.substr(open + 1, close - open - 1);
        pos = close + 1;
        if (g >= 2) continue;   // the broadcast, status-report and buffer values stay 0
        int v = 0;
        const size_t dash = group.find('-');
        if (dash != std::string::npos) {
            size_t i = 0;
            const int a = read_number(group, &i);
            // For a range the lower end is taken, but 0 is raised to 1: "(0-2)" gives 1 and
            // "(2-3)" gives 2.
            v = a <= 0 ? 1 : a;
        } else {
            const std::vector<int> n = numbers_of(group);
            // In a list the first value wins unless it is 0, when the second is taken: "(0,1,2)"
            // gives 1. A group with a single number leaves no choice, so even a 0 is kept.
            if (n.size() >= 2) v = n[0] >= 1 ? n[0] : n[1];
            else if (n.size() == 1) v = n[0];
        }
        values[g] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
}

// Splits the part after the colon at its commas and reads the fields by position. "+CMGL: 3,1,,24"
// in the list form gives index 3, status 1 and length 24; "+CMGR: 0,,24" in the read form gives
// index -1, status 0 and length 24. The outputs may have been written even when the result is
// false, so callers must test the result first.
bool BtParseMessageHeader(const std::string& line, bool list_form, int* index, int* status, int* length) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string rest = line.substr(colon + 1);
    std::vector<std::string> fields;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= rest.size(); ++i) {
        // A comma inside quotes belongs to a name and must not split it, or the fields behind it
        // would shift.
        if (i < rest.size() && rest[i] == '"') quoted = !quoted;
        if (i == rest.size() || (rest[i] == ',' && !quoted)) {
            fields.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    // A field counts only when it is a number from end to end, blanks aside. An empty or quoted
    // field gives -1, so a text-mode status such as "REC READ" makes the whole header malformed.
    auto num = [](const std::string& f) {
        size_t i = 0;
        const int v = read_number(f, &i);
        while (i < f.size() && f[i] == ' ') ++i;
        return i == f.size() ? v : -1;
    };
    size_t k = 0;
    *index = -1;
    if (list_form) {
        if (fields.size() < 3) return false;
        *index = num(fields[k++]);
        if (*index < 0) return false;
    } else if (fields.size() < 2) {
        return false;
    }
    *status = num(fields[k++]);
    // The length is the last field; the name field between may be missing or empty.
    *length = num(fields.back());
    // The length is later kept in one byte of the record, hence the upper limit of 255.
    return *status >= 0 && *length > 0 && *length <= 255;
}

// ------------------------------------------------------------------ result words

bool BTPhone::DispatchMessageWord(const std::string& line) {
    // Matching is by prefix and the first hit wins, so a longer word must stand before its own
    // beginning: "+CDSI" before "+CDS" and "+CMTI" before "+CMT". In the other order a "+CMTI"
    // line would be taken for "+CMT" and its notice lost.
    static constexpr const char* kWords[] = {"+CDSI", "+CDS",  "+CMTI", "+CMT",  "+CMGD", "+CMGF",
                                             "+CMGL", "+CMGR", "+CMGS", "+CMGW", "+CMSS", "+CMIT",
                                             "+CNMI", "+CPMS", "+CSMS", "+CMS ERROR"};
    const char* word = nullptr;
    for (const char* w : kWords) {
        if (starts_nocase(line, w)) {
            word = w;
            break;
        }
    }
    // False hands the line back to the general dispatcher. Every later exit returns true,
    // including those for a malformed message line, so nobody else tries to interpret it.
    if (!word) return false;
    const std::string w(word);
    const int mode = msg_mode_.load();
    if (w == "+CMTI") {
        // The phone reports a new message, for example +CMTI: "SM",5. Without message support the
        // line is swallowed.
        if (!mode) return true;
        const size_t q = line.find('"');
        const size_t e = q == std::string::npos ? q : line.find('"', q + 1);
        const size_t comma = line.rfind(',');
        if (e == std::string::npos || comma == std::string::npos) return true;
        const uint8_t storage = single_storage(line.substr(q + 1, e - q - 1));
        size_t i = comma + 1;
        int index = read_number(line, &i);
        // A message in a storage the phone does not offer for reading could not be fetched, so its
        // notice is dropped.
        if (index < 0 || !storage || !(storage & sup_read_.load())) return true;
        // With MT selected for receiving, an ME message may be reported with a number counted on
        // behind the SIM's places. Reading ME alone needs its own number: with 30 places on the
        // SIM, index 35 becomes 5.
        if (storage == BT_STORE_ME && sel_read_.load() != BT_STORE_MT && sel_recv_.load() == BT_STORE_MT &&
            capacity_sm_.load() > 0 && index > capacity_sm_.load())
            index -= capacity_sm_.load();
        // A "+CMGR" answer carries no index, so TakeHeader takes it from here.
        pending_read_ = index;
        // Mode 2 reads messages over the serial link, and changing links involves waiting. This
        // code runs on the event thread, so it only leaves a request and wakes the poll thread.
        if (mode == 2) {
            check_request_ = 1;
            poll_wake_.set();
        } else if (storage == sel_read_.load()) {
            // The command goes straight to the link and not through BtPhoneCommand: that one waits
            // for flags which this same thread has to set, so waiting here would hold up the
            // answer.
            char cmd[32];
            std::snprintf(cmd, sizeof cmd, "AT+CMGR=%d\r", index);
            SendToLink(cmd, static_cast<int>(std::strlen(cmd)));
        } else {
            // The message lies in another storage than the selected one, so that storage is
            // selected for reading while the write and receive choices are repeated unchanged.
            // Only the selection is sent here; the index stays in pending_read_.
            const char* r = storage_name(storage, false);
            const char* wr = storage_name(sel_write_.load() ? sel_write_.load() : sup_write_.load(), true);
            const char* rc = storage_name(sel_recv_.load() ? sel_recv_.load() : sup_recv_.load(), false);
            if (r && wr && rc) {
                char cmd[48];
                std::snprintf(cmd, sizeof cmd, "AT+CPMS=\"%s\",\"%s\",\"%s\"\r", r, wr, rc);
                sel_read_ = storage;
                SendToLink(cmd, static_cast<int>(std::strlen(cmd)));
            }
        }
        SetStatus(BT_ST_MESSAGE, 0);
        PhoneNotifyStart();
    } else if (w == "+CMGF") {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return true;
        // Bit 1 stands for format 0 (PDU) and bit 2 for format 1 (text): "+CMGF: (0,1)" and
        // "+CMGF: (0-1)" both give 3. The set-up goes on only when the PDU bit is there.
        for (int n : numbers_of(line.substr(colon + 1))) {
            if (n == 0) formats_ |= 1;
            else if (n == 1) formats_ |= 2;
        }
    } else if (w == "+CMGL") {
        if (!mode) return true;
        // List headers carry their own index, so an index left from a single read must not linger.
        pending_read_ = -1;
        TakeHeader(line, true);
    } else if (w == "+CMGR") {
        if (!mode) return true;
        TakeHeader(line, false);
        pending_delete_ = pending_read_.load();
    } else if (w == "+CMGW") {
        size_t i = line.find(':');
        if (i == std::string::npos) return true;
        ++i;
        // SendMessage needs this index to send the stored message with "AT+CMSS" and to delete it
        // afterwards.
        stored_index_ = read_number(line, &i);
    } else if (w == "+CNMI") {
        // Brackets mark the answer to the test form, from which the wanted values are chosen.
        // Without them the line tells the phone's current setting.
        if (line.find('(') != std::string::npos) {
            BtChooseCnmi(line, cnmi_);
        } else {
            const size_t colon = line.find(':');
            const std::vector<int> n = numbers_of(colon == std::string::npos ? std::string() : line.substr(colon + 1));
            // The reports count as set up (2) only when all five current values equal the chosen
            // ones. An answer with fewer than five numbers is no match.
            bool same = n.size() >= 5;
            for (size_t k = 0; same && k < 5; ++k) same = n[k] == cnmi_[k];
            if (same) msg_indication_ = 2;
        }
    } else if (w == "+CPMS") {
        // The test answer lists the storages for reading, writing and receiving, in that order:
        // ("ME","SM"),("ME","SM"),("MT") gives the masks 3, 3 and 15. A group that is absent
        // leaves its mask at 0, which later makes SelectStorage fail.
        if (line.find('(') != std::string::npos) {
            uint8_t masks[3] = {};
            size_t pos = 0;
            for (int g = 0; g < 3; ++g) {
                const size_t open = line.find('(', pos);
                if (open == std::string::npos) break;
                const size_t close = line.find(')', open);
                if (close == std::string::npos) break;
                masks[g] = BtStorageMask(line.substr(open + 1, close - open - 1));
                pos = close + 1;
            }
            sup_read_ = masks[0];
            sup_write_ = masks[1];
            sup_recv_ = masks[2];
        } else {
            // The answer to the query names its storage: "SM",5,30 means 5 messages in 30 places.
            // Only the first storage's two numbers are used, and it is the one for reading.
            const size_t q = line.find('"');
            if (q != std::string::npos) {
                const size_t e = line.find('"', q + 1);
                if (e == std::string::npos) return true;
                const uint8_t named = single_storage(line.substr(q + 1, e - q - 1));
                const std::vector<int> n = numbers_of(line.substr(e + 1));
                if (!n.empty()) used_count_ = n[0];
                if (n.size() >= 2) {
                    if (named == BT_STORE_ME) capacity_me_ = n[1];
                    else if (named == BT_STORE_SM) capacity_sm_ = n[1];
                }
            } else {
                // The answer to a selection has numbers without names, so they are credited to the
                // storage in sel_read_. SelectStorage therefore sets that field before it sends
                // the command.
                const size_t colon = line.find(':');
                const std::vector<int> n = numbers_of(colon == std::string::npos ? std::string() : line.substr(colon + 1));
                if (!n.empty()) used_count_ = n[0];
                if (n.size() >= 2) {
                    if (sel_read_.load() == BT_STORE_ME) capacity_me_ = n[1];
                    else if (sel_read_.load() == BT_STORE_SM) capacity_sm_ = n[1];
                }
            }
        }
    } else if (w == "+CSMS") {
        std::string rest = line.substr(5);
        // Whatever follows a backslash is cut off, so that digits there are not counted as answer
        // values.
        const size_t cut = rest.find('\\');
        if (cut != std::string::npos) rest.resize(cut);
        const size_t colon = rest.find(':');
        const std::vector<int> n = numbers_of(colon == std::string::npos ? rest : rest.substr(colon + 1));
        // Service type, then whether messages can be received and sent: both must be offered
        // (a phone answering 0,0,0 supports neither).
        if (n.size() >= 3 && n[1] == n[2] && n[1] >= 1) sms_service_ = 1;
    } else if (w == "+CMS ERROR") {
        // Ends a running command wait as a final result does. The read and the delete in progress
        // are dropped, so that a later line is not tied to an index that failed.
        final_flag_ = 1;
        pending_read_ = -1;
        pending_delete_ = -1;
    } else {
        return true;   // reports the phone sends that need nothing
    }
    UpdateStatus(true);
    return true;
}

// Prepares work_ from a header line and arms expect_pdu_, so that the following line is handed to
// DecodePduLine. When the header is refused nothing is armed, and work_ keeps its old content.
void BTPhone::TakeHeader(const std::string& line, bool list_form) {
    int index = 0, status = 0, length = 0;
    if (!msg_mode_.load() || !pdu_mode_.load()) return;
    if (!BtParseMessageHeader(line, list_form, &index, &status, &length)) return;
    if (!list_form) index = std::max(pending_read_.load(), 0);
    // In PDU mode status 0 and 1 are received messages, unread and read. Stored outgoing ones (2
    // and 3), which a full listing also returns, are left out here.
    if (index < 0 || index > 0xFFFF || (status != 0 && status != 1)) return;
    std::memset(&work_, 0, sizeof work_);
    work_.index = static_cast<uint16_t>(index);
    // Unread means not yet read on this device, so the phone's own read status is not taken over.
    work_.unread = 1;
    work_.on_phone = 1;
    // For now this is the PDU's length from the header; DecodePduLine replaces it with the length
    // of the text.
    work_.length = static_cast<uint8_t>(length);
    work_.storage = sel_read_.load();
    header_length_ = length;
    expect_pdu_ = 1;
}

// Decodes the line that follows a header into work_ and files it in the store. The list order in
// sorted_ is not touched: new_message_ tells GetMessageCount to sort before the list is used
// again.
void BTPhone::DecodePduLine(const std::string& line) {
    expect_pdu_ = 0;
    // Taking the length also clears it, so one header serves exactly one line.
    const int length = header_length_.exchange(-1);
    if (!msg_mode_.load() || !pdu_mode_.load() || length <= 0) return;
    SmsDeliver msg;
    std::string why;
    if (!SmsDecodeDeliver(line, length, &msg, &why)) {
        plat::trace("phone", "bt: message %d refused: %s", work_.index, why.c_str());
        return;
    }
    SmsRecord& r = work_;
    std::string number = msg.number;
    std::snprintf(r.number, sizeof r.number, "%s", number.substr(0, sizeof r.number - 1).c_str());
    std::memset(r.stamp, 0, sizeof r.stamp);
    std::memcpy(r.stamp, msg.stamp.data(), std::min(msg.stamp.size(), sizeof r.stamp));
    std::memset(r.text, 0, sizeof r.text);
    const std::string text = msg.text.substr(0, kSmsMaxReceivedChars);
    std::memcpy(r.text, text.data(), text.size());
    r.length = static_cast<uint8_t>(text.size());
    const int count = count_.load();
    for (int s = 0; s < count; ++s) {
        SmsRecord& o = store_[static_cast<size_t>(s)];
        // Each full reading brings the same messages again. Equal length, stamp, sender and text
        // mean the message is already here: only its place on the phone is refreshed, and its
        // unread mark stays, so a message read on the device does not turn new again.
        if (o.length == r.length && !std::memcmp(o.stamp, r.stamp, sizeof r.stamp) &&
            !std::memcmp(o.number, r.number, sizeof r.number) && !std::memcmp(o.text, r.text, r.length)) {
            o.index = r.index;
            o.on_phone = 1;
            o.storage = r.storage;
            return;
        }
    }
    new_message_ = 1;
    const int at = write_pos_.load();
    store_[static_cast<size_t>(at)] = r;
    // The store is a ring. After slot 1023 the position returns to 0, and in a full store each new
    // message replaces the one at the write position while the count stays at 1024.
    write_pos_ = (at + 1) % kBtSmsSlots;
    if (count < kBtSmsSlots) count_ = count + 1;
}

// ------------------------------------------------------------------ set-up

bool BTPhone::SelectStorage(uint8_t read_mask) {
    // Starts from everything the phone can read. A requested mask narrows this only if it is fully
    // supported; 0 or an unsupported mask leaves the choice to storage_name. With masks of 3, a
    // request for 2 selects "SM" and a request for 0 selects "ME".
    uint8_t rd = sup_read_.load();
    if (read_mask && (rd & read_mask) == read_mask) rd = read_mask;
    const char* r = storage_name(rd, false);
    const char* w = storage_name(sup_write_.load(), true);
    const char* c = storage_name(sup_recv_.load(), false);
    if (!r || !w || !c) return false;
    char cmd[48];
    std::snprintf(cmd, sizeof cmd, "AT+CPMS=\"%s\",\"%s\",\"%s\"\r", r, w, c);
    // Noted before the command goes out, because the dispatcher credits the numbers in the answer
    // to sel_read_ while the command is still waiting.
    sel_read_ = single_storage(r);
    sel_write_ = single_storage(w);
    sel_recv_ = single_storage(c);
    return BtPhoneCommand(cmd, kSmsCommandMs) == BT_AT_OK;
}

// Waits up to 6 seconds (600 steps of 10 ms) for the input prompt. A result that comes first means
// the phone refused the command, so waiting on would be pointless.
int BTPhone::WaitPrompt() {
    for (int i = 0; i < 600; ++i) {
        if (prompt_received_.load()) return 1;
        if (final_flag_.load() || ok_flag_.load()) return 0;
        Sleep(10);
    }
    return prompt_received_.load() ? 1 : 0;
}

// Finds out which way of sending the phone accepts by starting a message and closing it empty.
// Direct sending is tried first; storing is tried only when that failed. False when neither works,
// or when mode 2 cannot get the serial link.
bool BTPhone::SendProbe() {
    const int mode = msg_mode_.load();
    if (mode == 2 && !BtPhoneUseSerialLink()) return false;
    BtPhoneQuiet();
    const bool pdu = pdu_mode_.load() != 0;
    const char* verbs[2] = {"CMGS", "CMGW"};
    std::atomic<int32_t>* flags[2] = {&send_works_, &write_works_};
    for (int k = 0; k < 2 && !send_works_.load(); ++k) {
        char cmd[48];
        if (pdu) std::snprintf(cmd, sizeof cmd, "AT+%s=12\r", verbs[k]);
        else std::snprintf(cmd, sizeof cmd, "AT+%s=\"265010\"\r", verbs[k]);
        // Cleared before the command leaves, so that a prompt from an earlier command cannot count
        // for this one.
        prompt_received_ = 0;
        expect_prompt_ = 1;
        BtPhoneCommand(cmd, 0);
        const int got = WaitPrompt();
        expect_prompt_ = 0;
        if (got) {
            // Ctrl-Z ends the message input. The body is empty, so an error is a likely answer and
            // still proves that the phone handles the command; only silence counts as not
            // supported.
            static const char kEnd[] = {0x1A, '\r', 0};
            if (BtPhoneCommand(kEnd, kSmsCommandMs) != BT_AT_TIMEOUT) *flags[k] = 1;
        }
    }
    BtPhoneUnquiet();
    if (mode == 2) BtPhoneUseHandsFreeLink();
    return send_works_.load() || write_works_.load();
}

// Brings the phone to the point where messages can be read. With known settings it only selects
// the storages, switches to PDU mode and reads the messages. Otherwise it probes step by step,
// asks about automatic deletion and stores the findings, so that the probing need not be repeated.
void BTPhone::BtPhoneSmsSetup() {
    if (msg_mode_.load() && settings_known_.load()) {
        BtPhoneQuiet();
        if (sup_read_.load() && sup_write_.load() && sup_recv_.load()) SelectStorage(0);
        // This must come before the count: ReadAllMessages does nothing while pdu_mode_ is 0.
        if (BtPhoneCommand("AT+CMGF=0\r", kSmsCommandMs) == BT_AT_OK) pdu_mode_ = 1;
        GetMessageCount(true);
        BtPhoneUnquiet();
        return;
    }
    if (!settings_known_.load()) {
        BtPhoneQuiet();
        sup_read_ = sup_write_ = sup_recv_ = 0;
        pdu_mode_ = 0;
        std::memset(cnmi_, 0, sizeof cnmi_);
        formats_ = 0;
        sms_service_ = 0;
        // The chain stops at the first step that fails. An OK alone is not enough: each answer
        // must also have made the dispatcher set the flag or masks tested next to it, which
        // happens while the command waits.
        if (BtPhoneCommand("AT+CSMS?\r", kSmsCommandMs) == BT_AT_OK && sms_service_.load() &&
            BtPhoneCommand("AT+CPMS=?\r", kSmsCommandMs) == BT_AT_OK && sup_read_.load() && sup_write_.load() &&
            sup_recv_.load() && SelectStorage(0) && BtPhoneCommand("AT+CMGF=?\r", kSmsCommandMs) == BT_AT_OK &&
            formats_.load()) {
            if ((formats_.load() & 1) && BtPhoneCommand("AT+CMGF=0\r", kSmsCommandMs) == BT_AT_OK) pdu_mode_ = 1;
        }
        if (pdu_mode_.load()) {
            // Set before the probe because SendProbe and the dispatcher both go by the mode. It is
            // taken back when no way of sending works.
            msg_mode_ = OnSerialLink() ? 2 : 1;
            if (!SendProbe()) msg_mode_ = 0;
            else GetMessageCount(true);
        }
        BtPhoneUnquiet();
        BtPhoneUseHandsFreeLink();
        if (msg_mode_.load()) {
            char text[400];
            std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_AUTO_DELETE_MESSAGES_Q), BtModelName());
            if (AskYesNo(text)) auto_delete_ = 1;
        }
        // Stored even when the mode ended at 0, which records that the phone was tried and carries
        // no messages.
        StorePhoneSettings();
        settings_known_ = 1;
    }
    // Without messaging, this query shows whether the phone answers commands at all. An error is
    // answer enough; only silence ends the connection.
    if (!msg_mode_.load() && BtPhoneCommand("AT+COPS?\r", kSmsCommandMs) == BT_AT_TIMEOUT)
        hf_link_->Disconnect();
}

bool BTPhone::AskYesNo(const char* text) {
    if (frame::LogicThreadId.load() == plat::current_thread_id()) return ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES;
    // A box is shown only by the logic thread. When it waits for this set-up (the user paired
    // the phone) it asks the question; the set-up after an automatic connection has nobody
    // to ask: the question is not asked and the messages stay on the phone, which loses nothing.
    if (!serving_.load()) {
        plat::trace("phone", "bt: auto-delete not asked off the logic thread");
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(question_m_);
        question_ = text;
    }
    // Posted only after the text is in place, since the logic thread may pick it up at once. The
    // wait also ends when that thread stops serving, and this counts as no.
    question_state_ = kQuestionPosted;
    while (question_state_.load() == kQuestionPosted && serving_.load()) Sleep(10);
    const bool yes = question_state_.load() == kQuestionYes;
    question_state_ = kQuestionNone;
    return yes;
}

bool BTPhone::LoadPhoneSettings() {
    const std::string address = hf_link_->Address();
    BtDeviceRecord rec;
    if (address.empty() || BtDeviceFind(address, 3, &rec) < 0) return false;
    // The bytes must match StorePhoneSettings: 0 marks a filled record, 1 the mode, 2 the report
    // state, 3 to 7 the "+CNMI" values, 8 and 9 the ways of sending, 10 to 12 the storage masks,
    // 13 automatic deletion.
    const uint8_t* b = rec.link_data;
    if (b[0] != 1) return false;
    // Values outside 0 to 2 are read as 0, so a damaged record cannot bring in an unknown mode.
    msg_mode_ = b[1] <= 2 ? b[1] : 0;
    msg_indication_ = b[2] <= 2 ? b[2] : 0;
    std::memcpy(cnmi_, b + 3, 5);
    send_works_ = b[8] != 0;
    write_works_ = b[9] != 0;
    sup_read_ = b[10];
    sup_write_ = b[11];
    sup_recv_ = b[12];
    auto_delete_ = b[13] != 0;
    return true;
}

void BTPhone::StorePhoneSettings() {
    const std::string address = hf_link_->Address();
    if (address.empty()) return;
    uint8_t b[BT_LINK_DATA] = {};
    b[0] = 1;
    b[1] = static_cast<uint8_t>(msg_mode_.load());
    // For a phone without messaging the other bytes stay 0.
    if (b[1]) {
        b[2] = static_cast<uint8_t>(msg_indication_.load());
        std::memcpy(b + 3, cnmi_, 5);
        b[8] = static_cast<uint8_t>(send_works_.load());
        b[9] = static_cast<uint8_t>(write_works_.load());
        b[10] = sup_read_.load();
        b[11] = sup_write_.load();
        b[12] = sup_recv_.load();
        b[13] = static_cast<uint8_t>(auto_delete_.load());
    }
    BtDeviceUpdate(address, nullptr, 0, 0, 255, b);
    BtDevicesSave(false);
}

// ------------------------------------------------------------------ sending

int BTPhone::SendMessage(const char* message, const char* number) {
    const int mode = msg_mode_.load();
    if (!mode || !message || !number) return 0;
    const bool pdu = pdu_mode_.load() != 0;
    std::string command, body;
    // A phone that cannot send directly gets the message stored first, then sent from its storage
    // and deleted there.
    const char* verb = send_works_.load() ? "CMGS" : "CMGW";
    if (pdu) {
        std::string hex, why;
        int octets = 0;
        // Built before any link is changed, so a message that cannot be encoded costs no
        // switching.
        if (!SmsBuildSubmit(number, message, &hex, &octets, &why)) {
            plat::trace("phone", "bt: message not sent: %s", why.c_str());
            return 0;
        }
        // The command announces the length in octets, while the body that follows the prompt is
        // hexadecimal text.
        command = "AT+" + std::string(verb) + "=" + std::to_string(octets) + "\r";
        body = hex;
    } else {
        command = "AT+" + std::string(verb) + "=\"" + std::string(number).substr(0, kPhoneNumberMax) + "\"\r";
        body = std::string(message).substr(0, kSmsMaxTextChars);
    }
    body += '\x1A';
    body += '\r';
    if (mode == 2 && !BtPhoneUseSerialLink()) return 0;
    BtPhoneQuiet();
    prompt_received_ = 0;
    expect_prompt_ = 1;
    BtPhoneCommand(command.c_str(), 0);
    const int got = WaitPrompt();
    expect_prompt_ = 0;
    int result = 0;
    if (got) {
        // Cleared between prompt and body: a result or storage index from before must not pass for
        // the answer to this message. BtPhoneWait then allows two minutes, as the network has to
        // accept the message.
        stored_index_ = -1;
        ok_flag_ = 0;
        final_flag_ = 0;
        SendToLink(body.data(), static_cast<int>(body.size()));
        const int sent = BtPhoneWait(120000);
        const int stored = stored_index_.load();
        if (!send_works_.load() && write_works_.load() && stored >= 0) {
            char cmd[32];
            std::snprintf(cmd, sizeof cmd, "AT+CMSS=%d\r", stored);
            result = BtPhoneCommand(cmd, kSmsCommandMs) == BT_AT_OK;
            std::snprintf(cmd, sizeof cmd, "AT+CMGD=%d\r", stored);
            const uint8_t before = sel_read_.load();
            // "AT+CMGD" deletes from the storage selected for reading. If the message was stored
            // elsewhere, for example written to ME (1) while SM (2) is read, that storage is
            // selected for the deletion and the former one restored afterwards.
            if (!(sel_write_.load() & before)) {
                SelectStorage(sel_write_.load());
                BtPhoneCommand(cmd, kSmsCommandMs);
                SelectStorage(before);
            } else {
                BtPhoneCommand(cmd, kSmsCommandMs);
            }
        } else {
            result = sent == BT_AT_OK;
        }
    }
    BtPhoneUnquiet();
    if (mode == 2) BtPhoneUseHandsFreeLink();
    return result;
}

int BTPhone::ReplyToMessage(int i, const char* message) {
    if (!msg_mode_.load() || i < 0 || i >= count_.load()) return 0;
    const SmsRecord& r = store_[static_cast<size_t>(sorted_[static_cast<size_t>(i)])];
    // One byte longer than the field, so the number ends in a NUL even if the field is full. The
    // copy also keeps it unchanged should an arriving message take over the slot during sending.
    char number[sizeof r.number + 1] = {};
    std::memcpy(number, r.number, sizeof r.number);
    return SendMessage(message, number);
}

// ------------------------------------------------------------------ the store

int BTPhone::GetMessage(int i, char* out, int outSize, char* number, int numberSize) {
    if (out && outSize > 0) out[0] = 0;
    if (number && numberSize > 0) number[0] = 0;
    if (i < 0 || i >= count_.load()) return 0;
    const SmsRecord& r = store_[static_cast<size_t>(sorted_[static_cast<size_t>(i)])];
    if (number && numberSize > 0) std::snprintf(number, static_cast<size_t>(numberSize), "%.24s", r.number);
    if (out && outSize > 0) {
        int n = 0;
        // Gives only the first line of the text, as a preview: "Hello\r\nBob" yields "Hello". It
        // also stops one short of outSize to leave room for the NUL.
        for (int k = 0; k < 256 && r.text[k] && r.text[k] != '\r' && r.text[k] != '\n' && n < outSize - 1; ++k) {
            const unsigned char c = static_cast<unsigned char>(r.text[k]);
            // Latin-1 currency and yen signs are replaced by plain letters or signs.
            out[n++] = c == 0xA4 ? '$' : c == 0xA5 ? 'Y' : static_cast<char>(c);
        }
        out[n] = 0;
    }
    // The preview leaves the message unread. A 0 means either read already or no such message.
    return r.unread;
}

int BTPhone::ReadMessage(int i, char* out, int outSize, char* number, int numberSize) {
    if (out && outSize > 0) out[0] = 0;
    if (number && numberSize > 0) number[0] = 0;
    if (i < 0 || i >= count_.load()) return 0;
    SmsRecord& r = store_[static_cast<size_t>(sorted_[static_cast<size_t>(i)])];
    if (number && numberSize > 0) std::snprintf(number, static_cast<size_t>(numberSize), "%.24s", r.number);
    if (out && outSize > 0) std::snprintf(out, static_cast<size_t>(outSize), "%.255s", r.text);
    // Only the record in memory changes here; the mark reaches the file with the next
    // BtPhoneSmsSave.
    r.unread = 0;
    SetStatus(0, BT_ST_MESSAGE);
    UpdateStatus(false);
    return 1;
}

int BTPhone::GetMessageCount(bool refresh) {
    if (refresh) {
        ReadAllMessages(false);
        // The reading has sorted the list itself, so the flag needs no second sort.
        new_message_ = 0;
    } else if (new_message_.exchange(0)) {
        SortMessages();
    }
    return count_.load();
}

// Lists each storage in turn; the messages reach the store through the dispatcher while "AT+CMGL"
// waits. With automatic deletion on, the phone's copies are then removed. The former storage and
// link are restored, and the store is saved and sorted once at the end. The parameter has no
// effect: read messages are fetched too.
void BTPhone::ReadAllMessages(bool) {
    const int mode = msg_mode_.load();
    if (!mode || !pdu_mode_.load()) return;
    if (mode == 2 && !BtPhoneUseSerialLink()) {
        BtPhoneUseHandsFreeLink();
        return;
    }
    BtPhoneQuiet();
    const uint8_t before = sel_read_.load();
    bool read = false;
    // Every storage the phone can both receive into and read from is listed.
    for (uint8_t mask : {BT_STORE_ME, BT_STORE_SM, BT_STORE_IM, uint8_t{8}}) {
        if (!(sup_recv_.load() & mask) || !(sup_read_.load() & mask)) continue;
        if (sel_read_.load() != mask && !SelectStorage(mask)) continue;
        // Reset first, so that an answer without numbers counts as an empty storage.
        used_count_ = 0;
        if (BtPhoneCommand("AT+CPMS?\r", kSmsCommandMs) != BT_AT_OK || used_count_.load() <= 0) continue;
        // 4 asks for messages of every status. If the listing fails, nothing is deleted from this
        // storage.
        if (BtPhoneCommand("AT+CMGL=4\r", 60000) != BT_AT_OK) continue;
        read = true;
        if (!auto_delete_.load()) continue;
        for (int s = 0; s < count_.load(); ++s) {
            SmsRecord& r = store_[static_cast<size_t>(s)];
            if (!r.on_phone || r.storage != mask) continue;
            char cmd[32];
            std::snprintf(cmd, sizeof cmd, "AT+CMGD=%d\r", r.index);
            if (BtPhoneCommand(cmd, kSmsCommandMs) == BT_AT_OK) {
                // The phone may give the freed index to another message. Clearing it keeps a later
                // DeleteMessage from deleting that one.
                r.index = 0;
                r.storage = 0;
                r.on_phone = 0;
            }
        }
    }
    if (before && sel_read_.load() != before) SelectStorage(before);
    BtPhoneUnquiet();
    if (mode == 2) BtPhoneUseHandsFreeLink();
    if (read) {
        BtPhoneSmsSave();
        SortMessages();
    }
}

// Fills the gap with the record written last and steps the write position back. With five records
// and slot 2 removed, record 4 moves to slot 2, its entry in the list order becomes 2, and write
// position and count become 4. The order shown to the user is kept without a new sort.
void BTPhone::RemoveSlot(int slot) {
    const int count = count_.load();
    const int last = (write_pos_.load() + kBtSmsSlots - 1) % kBtSmsSlots;
    int order = 0;
    std::vector<int> sorted;
    for (int k = 0; k < count; ++k) {
        const int s = sorted_[static_cast<size_t>(k)];
        if (s == slot) continue;
        sorted.push_back(s == last ? slot : s);
    }
    (void)order;
    if (last != slot) store_[static_cast<size_t>(slot)] = store_[static_cast<size_t>(last)];
    std::memset(&store_[static_cast<size_t>(last)], 0, sizeof(SmsRecord));
    write_pos_ = last;
    for (size_t k = 0; k < sorted.size(); ++k) sorted_[k] = sorted[k];
    count_ = count - 1;
}

int BTPhone::DeleteMessage(int i) {
    if (i < 0 || i >= count_.load()) return 0;
    const int slot = sorted_[static_cast<size_t>(i)];
    // A copy, because messages that arrive during the commands below may change the store.
    const SmsRecord r = store_[static_cast<size_t>(slot)];
    const int mode = msg_mode_.load();
    if (r.on_phone && r.index && mode) {
        if (mode == 2 && !BtPhoneUseSerialLink()) {
            BtPhoneUseHandsFreeLink();
            return 0;
        }
        BtPhoneQuiet();
        // The phone's index is valid only within its own storage, so that storage must be selected
        // first.
        if (r.storage && r.storage != sel_read_.load()) SelectStorage(r.storage);
        char cmd[32];
        std::snprintf(cmd, sizeof cmd, "AT+CMGD=%d\r", r.index);
        const int result = BtPhoneCommand(cmd, kSmsCommandMs);
        BtPhoneUnquiet();
        if (mode == 2) BtPhoneUseHandsFreeLink();
        // A message the phone did not delete stays in the list, so it is not fetched again
        // as a new one on the next reading.
        if (result != BT_AT_OK) return 0;
    }
    RemoveSlot(slot);
    BtPhoneSmsSave();
    return 1;
}

void BTPhone::SortMessages() {
    const int count = count_.load();
    for (int k = 0; k < count; ++k) sorted_[static_cast<size_t>(k)] = k;
    // Newest first, comparing the first 12 characters of the stamp as text: "240305101500" comes
    // before "240304235900". Messages with equal stamps keep their slot order.
    std::stable_sort(sorted_.begin(), sorted_.begin() + count, [this](int a, int b) {
        return std::memcmp(store_[static_cast<size_t>(a)].stamp, store_[static_cast<size_t>(b)].stamp, 12) > 0;
    });
}

std::vector<SmsRecord> BtSmsRecordsFromBytes(const std::string& bytes) {
    std::vector<SmsRecord> out;
    // Only whole records count: 700 bytes hold two records of 301, and the other 98 are ignored.
    const size_t records = std::min(bytes.size() / sizeof(SmsRecord), static_cast<size_t>(kBtSmsSlots));
    // The records in use are packed to the front: a file with empty records between used
    // ones loses none of them.
    for (size_t k = 0; k < records; ++k) {
        SmsRecord r;
        std::memcpy(&r, bytes.data() + k * sizeof(SmsRecord), sizeof r);
        // An index from an earlier connection may by now belong to another message. If the phone
        // still holds this one, the next reading finds the duplicate and fills these fields again.
        r.on_phone = 0;
        r.storage = 0;
        r.stamp[sizeof r.stamp - 1] = 0;
        r.number[sizeof r.number - 1] = 0;
        r.text[sizeof r.text - 1] = 0;
        // The terminator set above bounds strlen, and the stored length is cut to the real text,
        // so later comparisons by length stay inside it.
        r.length = static_cast<uint8_t>(std::min<size_t>(r.length, std::strlen(r.text)));
        // A record without a sender or a text is unused (as a save and a load again would
        // find it).
        if (!r.length || !r.number[0]) continue;
        out.push_back(r);
    }
    return out;
}

void BTPhone::BtPhoneSmsLoad() {
    // Emptied first, so a missing file leaves an empty store. The list order is not built here;
    // SortMessages must run before messages are addressed by position.
    std::fill(store_.begin(), store_.end(), SmsRecord{});
    count_ = 0;
    write_pos_ = 0;
    std::string bytes;
    if (!plat::read_file(kBtSmsFile, &bytes)) return;
    const std::vector<SmsRecord> records = BtSmsRecordsFromBytes(bytes);
    std::copy(records.begin(), records.end(), store_.begin());
    const int count = static_cast<int>(records.size());
    count_ = count;
    // A full file of 1024 records puts the write position back at 0.
    write_pos_ = count % kBtSmsSlots;
}

bool BTPhone::BtPhoneSmsSave() {
    const int count = count_.load();
    // The folder may not exist yet on a fresh card.
    plat::create_directory("\\Storage Card\\PHONE");
    // With no messages the file is emptied rather than left with the old ones. Otherwise the whole
    // store is written, 1024 records of 301 bytes, and loading drops the unused ones.
    if (!count) return plat::write_file_atomic(kBtSmsFile, std::string());
    if (!plat::write_file_atomic(kBtSmsFile, store_.data(), store_.size() * sizeof(SmsRecord))) {
        plat::trace("phone", "bt: the message store could not be written");
        return false;
    }
    return true;
}

}  // namespace comm
