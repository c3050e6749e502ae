// The modem card's AT protocol (3GPP TS 27.007 and 27.005, PDU mode) as text: how a line the
// modem sends is classified and what its fields say. Nothing here touches a port; the link
// (modem_link.h) feeds these functions with the lines it reads, and the fuzz target feeds them
// anything.
//
// Our own command, for what the standards do not cover (the card's radio bands and its
// firmware download), is AT^TVCARD:
//   AT^TVCARD="BAND"             -> ^TVCARD: "BAND",CURRENT,B1,B2,...   then OK
//   AT^TVCARD="BAND",B           -> OK                                 (selects band B)
//   AT^TVCARD="FW",OFFSET,"HEX"  -> OK                                 (one piece of the image)
//   AT^TVCARD="FW",END,SIZE      -> OK, the card restarts with the new image
// Band codes are the card's: 0 none, 1 to 10 the band sets, 65535 automatic. A modem that
// does not know the command answers ERROR; the link then asks the GSM band selection most GSM
// modules take (Wavecom's AT+WMBS, kept by Sierra Wireless):
//   AT+WMBS?                     -> +WMBS: BAND,RESET                    then OK
//   AT+WMBS=?                    -> +WMBS: (0-6),(0-1)                  then OK
//   AT+WMBS=BAND,1               -> OK                                 (selects it at once)
// Its bands are 0 850, 1 Ext 900, 2 1800, 3 1900, 4 850/1900, 5 Ext 900/1800, 6 Ext 900/1900
// and, on quad-band modules, 7 all four (which the card calls automatic).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace comm {

// The longest line the link keeps; longer ones are dropped whole.
inline constexpr size_t kModemMaxLine = 1024;
// The most fields a line's parameters are split into.
inline constexpr size_t kModemMaxFields = 40;

enum class ModemLine {
    Empty,
    Ok,          // OK: a command succeeded
    Error,       // ERROR, +CME ERROR: N, +CMS ERROR: N
    NoCarrier,   // a call ended or could not be made
    Busy,        // the called number is busy
    NoAnswer,    // nobody answered
    NoDialtone,
    Ring,        // an incoming call rings (RING or +CRING)
    Clip,        // +CLIP: the caller's number
    Cmti,        // +CMTI: a new message was stored
    Prompt,      // "> ": the modem takes a message PDU
    Info,        // any other line: a command's answer
};

ModemLine ModemClassify(std::string_view line);

// Splits what follows "NAME:" (or the whole text when there is no ':') into fields at the
// commas outside double quotes; quotes are removed. False when the fields are more than
// kModemMaxFields or a quote is not closed.
bool ModemSplitFields(std::string_view line, std::vector<std::string>* fields);

// A field as a whole decimal number within [lo, hi].
bool ModemFieldInt(const std::string& field, long lo, long hi, long* out);

// +CSQ: RSSI,BER. rssi is 0 to 31 or 99 (not known).
bool ModemParseCsq(std::string_view line, int* rssi);
// The bars of the status bar (0 to 5) for a +CSQ rssi: -113 + 2 x rssi dBm, one bar from -109
// dBm, then one more for every 8 dB up to five from -77 dBm; 99 (not known) is no bar.
int ModemRssiBars(int rssi);

// +CLIP: "NUMBER",TYPE[,...]: the caller's number ("" when withheld).
bool ModemParseClip(std::string_view line, std::string* number);

// One call of +CLCC: ID,DIR,STAT,MODE,MPTY[,"NUMBER",TYPE].
struct ModemCall {
    int id = 0;
    int dir = 0;    // 0 made by us, 1 incoming
    int stat = 0;   // 0 active, 1 held, 2 dialling, 3 alerting, 4 incoming, 5 waiting
    int mode = 0;   // 0 voice
    std::string number;
};
bool ModemParseClcc(std::string_view line, ModemCall* call);

// +CMTI: "MEM",INDEX.
bool ModemParseCmti(std::string_view line, int* index);

// +CPMS: as answered to the query (+CPMS: "MEM",USED,TOTAL,...) or to a setting
// (+CPMS: USED,TOTAL,...): the first storage's used and total counts.
bool ModemParseCpms(std::string_view line, int* used, int* total);

// +CMGL: INDEX,STAT,[ALPHA],LENGTH (PDU mode); the PDU follows on the next line.
struct ModemListEntry {
    int index = 0;
    int stat = 0;     // 0 received unread, 1 received read, 2 stored unsent, 3 stored sent
    int length = 0;   // the TPDU's octets
};
bool ModemParseCmgl(std::string_view line, ModemListEntry* entry);
// +CMGR: STAT,[ALPHA],LENGTH.
bool ModemParseCmgr(std::string_view line, ModemListEntry* entry);

// +CMGS: MR.
bool ModemParseCmgs(std::string_view line, int* reference);
// +CSCA: "NUMBER",TYPE: the service centre's address.
bool ModemParseCsca(std::string_view line, std::string* number);
// +CLVL: N, +CFUN: N, +CMUT: N: the single number after the name (within [lo, hi]).
bool ModemParseValue(std::string_view line, std::string_view name, long lo, long hi, long* value);
// A test command's answer such as "+CLVL: (0-100)" or "+CLVL: (0,1,2,3)": the smallest and the
// largest value of the list (each 0 to 65535). False when no number is listed or the list is
// not closed.
bool ModemParseRange(std::string_view line, std::string_view name, long* lo, long* hi);
// The speaker's level on a modem range [lo, hi] (hi > lo) as the card's volume 10 to 100 in
// steps of 10, the nearest of the ten steps (a level half-way goes to the lower one), and back.
// A range of ten or more values gives each volume a level of its own that reads back as it.
int ModemLevelToVolume(long level, long lo, long hi);
long ModemVolumeToLevel(int volume, long lo, long hi);

// ^TVCARD: "BAND",CURRENT,B1,...: the current band and the list (each 0 to 10 or 65535).
bool ModemParseBands(std::string_view line, int* current, std::vector<int>* bands);

// +WMBS: BAND,RESET (the answer to AT+WMBS?): the card's band code of the selected band.
bool ModemParseWmbs(std::string_view line, int* band);
// +WMBS: (LIST),(0-1) (the answer to AT+WMBS=?): the card's band codes of the listed bands,
// in the modem's order (each item a number or a range "A-B").
bool ModemParseWmbsList(std::string_view line, std::vector<int>* bands);
// The card's band code of a +WMBS band (-1 for none) and back (-1 when the band has no
// +WMBS value).
int ModemWmbsToBand(long wmbs);
int ModemBandToWmbs(int band);

// A firmware version text (+CGMR's answer): the first non-zero number is the major version,
// the next two numbers the minor and build ("3.2.16", "R3_2_16", "SWI 1_2_40" ...). False when
// no non-zero number is found; missing minor or build numbers are 0.
bool ModemParseVersion(std::string_view text, int* major, int* minor, int* build);

// A line for the trace: control bytes, quotes and backslashes escaped, at most 200 bytes.
std::string ModemLineForTrace(std::string_view line);

}  // namespace comm
