// The MTI codec: buffered hexadecimal writing and reading, and the record reader.
#include "mti.h"

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"

namespace vocabfiles {

std::atomic<int32_t> doing_mti{0};
int32_t MtiError = 0;
int32_t MtiTransferKind = 0;
int32_t MtiTargetArea = 0;
int32_t MtiProgressCount = 0;
ui::ProgressBox* MtiProgressPanel = nullptr;
MtiRecord MtiRec;
int32_t MtiVersion = 0;
int32_t OldFormatFile = 0;
int32_t MtiPrevChunk = 0;
int32_t MtiChunkRefused = 0;
const char* MtiRefusal = "";

namespace {

plat::File hMtiFile;
std::vector<uint8_t> out_buf;
std::vector<uint8_t> in_buf;
int32_t iMtiBufCount = 0;
int32_t in_index = 0;
int32_t in_count = 0;
uint8_t record_sum = 0;
// The expected offset of the next 'x' piece (0 after an 'X'); -1 after a piece was refused,
// so that the 'X' of that message is refused too.
int32_t long_next = 0;

void EnsureBuffers() {
    if (out_buf.empty()) out_buf.resize(MTI_BUF_SIZE);
    if (in_buf.empty()) in_buf.resize(MTI_BUF_SIZE);
}

void ResetState() {
    EnsureBuffers();
    iMtiBufCount = 0;
    in_index = in_count = 0;
    record_sum = 0;
    long_next = 0;
    MtiPrevChunk = 0;
}

}  // namespace

bool MtiOpenRead(const std::string& device_path) {
    hMtiFile.close();
    ResetState();
    return hMtiFile.open(device_path, plat::kFileRead, plat::Disposition::OpenExisting);
}

bool MtiOpenWrite(const std::string& device_path) {
    hMtiFile.close();
    ResetState();
    return hMtiFile.open(device_path, plat::kFileRead | plat::kFileWrite, plat::Disposition::CreateAlways);
}

bool MtiFileOpen() { return hMtiFile.is_open(); }

int MtiClose() {
    if (!hMtiFile.is_open()) return 0;
    const int32_t before = MtiError;
    MtiFlush();
    const bool flushed = MtiError == before || MtiError == 0;
    hMtiFile.close();
    return flushed ? 1 : 0;
}

// ---------------------------------------------------------------- write side

void MtiPutByte(uint8_t c) {
    EnsureBuffers();
    MtiProgress(1);
    out_buf[static_cast<size_t>(iMtiBufCount++)] = c;
    if (iMtiBufCount >= MTI_BUF_SIZE) MtiFlush();
}

void MtiPutString(const char* s) {
    for (; *s; ++s) MtiPutByte(static_cast<uint8_t>(*s));
}

void MtiPutHex(uint8_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    MtiPutByte(static_cast<uint8_t>(kDigits[b >> 4]));
    MtiPutByte(static_cast<uint8_t>(kDigits[b & 15]));
    record_sum = static_cast<uint8_t>(record_sum + b);
}

void MtiFlush() {
    if (iMtiBufCount == 0) return;
    if (!hMtiFile.is_open() || !hMtiFile.write(out_buf.data(), static_cast<size_t>(iMtiBufCount))) {
        MtiError = plat::file_last_error() == plat::FileError::DiskFull ? MTI_DISK_FULL : MTI_IO;
    }
    iMtiBufCount = 0;
}

void MtiBeginRecord(char letter) {
    record_sum = 0;
    MtiPutByte(static_cast<uint8_t>(letter));
}

int MtiEndRecord() {
    MtiPutHex(static_cast<uint8_t>(255 - record_sum));
    MtiPutString("\r\n");
    return MtiError != 0 ? MtiError : 1;
}

int32_t MtiBufferedCount() { return iMtiBufCount; }

// ---------------------------------------------------------------- read side

void MtiResetInput() {
    EnsureBuffers();
    in_index = in_count = 0;
    long_next = 0;
}

int MtiGetRaw(uint8_t* c) {
    if (in_index >= in_count) {
        if (!hMtiFile.is_open()) {
            MtiError = MTI_IO;
            return MTI_IO;
        }
        const int64_t n = hMtiFile.read(in_buf.data(), MTI_BUF_SIZE);
        if (n < 0) {
            MtiError = MTI_IO;
            return MTI_IO;
        }
        if (n == 0) {
            MtiError = END_OF_TX;
            return END_OF_TX;
        }
        in_index = 0;
        in_count = static_cast<int32_t>(n);
    }
    *c = in_buf[static_cast<size_t>(in_index++)];
    return 1;
}

int HexNibble(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

uint8_t MtiGetHex() {
    uint8_t hi = 0, lo = 0;
    if (MtiGetRaw(&hi) == 1) MtiGetRaw(&lo);
    if (MtiError != 0) return 0;
    MtiProgress(2);
    const uint8_t value = static_cast<uint8_t>(HexNibble(hi) * 16 + HexNibble(lo));
    record_sum = static_cast<uint8_t>(record_sum + value);
    return value;
}

int MtiGetChar() {
    uint8_t c = 0;
    if (MtiGetRaw(&c) != 1) return MtiError;
    MtiProgress(1);
    return c;
}

void MtiProgress(int n) {
    if (doing_mti.load() == 0) return;
    MtiProgressCount += n;
    if (MtiProgressPanel != nullptr && MtiProgressCount >= 1025) MtiProgressPanel->Update(MtiProgressCount / 1024);
}

bool MtiLetterAccepted(int c) {
    // Files older than version 300 use the older letters A, B, D, E and b (never in icon loads);
    // the end mark "END" is taken in every file. Old-format files below 300 also carry 'R'.
    static const char kCurrent[] = "EIKMNPUVXadekmnvx";
    static const char kOld[] = "ABDEIKMNPUVXabdekmnvx";
    const bool older = MtiVersion < 300 && MtiTransferKind != KIND_ICON_FOLDER && MtiTransferKind != KIND_ICON_MTI;
    if (c == 0) return false;
    return strchr(older ? kOld : kCurrent, c) != nullptr;
}

namespace {

// A record field reader that stops at the first failure: inside a record the end of the data
// is a cut-off record, not the end of the transfer.
struct Fields {
    int status = 1;
    uint8_t Byte() {
        if (status < 0) return 0;
        const uint8_t b = MtiGetHex();
        if (MtiError != 0) status = MtiError == END_OF_TX ? MTI_CUT : MtiError;
        return b;
    }
    int Raw() {
        if (status < 0) return 0;
        const int c = MtiGetChar();
        if (c < 0) {
            status = c == END_OF_TX ? MTI_CUT : c;
            return 0;
        }
        return c;
    }
    // n bytes into dest (when given) of which at most room are kept.
    void Bytes(uint8_t* dest, int n, int room) {
        for (int i = 0; i < n && status >= 0; ++i) {
            const uint8_t b = Byte();
            if (dest != nullptr && i < room) dest[i] = b;
        }
    }
};

bool TypeWordsBegin(const char* words, const char* prefix) { return strncmp(words, prefix, strlen(prefix)) == 0; }

int Refuse(const char* why) {
    MtiRefusal = why;
    if (MtiRec.letter == 'n') MtiChunkRefused = 1;
    if (MtiRec.letter == 'x') long_next = -1;
    return MTI_REFUSED;
}

int ReadHeader(Fields& f) {
    int version = 0;
    for (int i = 0; i < 3; ++i) {
        const int c = f.Raw();
        if (f.status < 0) return f.status;
        if (c < '0' || c > '9') return MTI_NOT_MTI;
        version = version * 10 + (c - '0');
    }
    MtiVersion = version;
    f.Raw();
    const int digit = f.Raw() - '0';
    if (f.status < 0) return f.status;
    MtiRec.value = digit;
    if (digit < 1 || digit > 6) return Refuse("area count outside 1 to 6");
    f.Raw();
    int kept = 0;
    for (;;) {
        const int c = f.Raw();
        if (f.status < 0) return f.status;
        if (c == '\r' || c == '\n') break;
        if (kept < MTI_TYPE_WORDS_MAX) MtiRec.data[kept++] = static_cast<uint8_t>(c);
    }
    MtiRec.data[kept] = 0;
    const char* words = reinterpret_cast<const char*>(MtiRec.data);
    const int kind = MtiTransferKind;
    const bool family = TypeWordsBegin(words, "TOLVERN") || TypeWordsBegin(words, "GREENHOLLOW") ||
                        ((kind == KIND_IR || kind == KIND_CONTACTS) && TypeWordsBegin(words, "IXO"));
    if (!family) return MTI_NOT_MTI;
    if (version < 350) OldFormatFile = 1;
    if (kind == KIND_PAGES && !TypeWordsBegin(words, "TOLVERN PAGE") && !TypeWordsBegin(words, "TOLVERN ACTI") &&
        !TypeWordsBegin(words, "GREENHOLLOW PAGE") && !TypeWordsBegin(words, "GREENHOLLOW ACTI"))
        return MTI_WRONG_CONTENT;
    if (kind == KIND_IR && !TypeWordsBegin(words, "TOLVERN IR") && !TypeWordsBegin(words, "IXO IR"))
        return MTI_WRONG_CONTENT;
    if (kind == KIND_CONTACTS && !TypeWordsBegin(words, "IXO CONTACTS") && !TypeWordsBegin(words, "TOLVERN CONTACTS"))
        return MTI_WRONG_CONTENT;
    if (version / 10 > MTI_VERSION_NUMBER / 10) return MTI_NEWER;
    if (MtiTargetArea != 0 && digit > 1) return MTI_WHOLE_DEVICE;
    return 1;
}

// Key, then message, NUL-terminated ('P', 'd', 'D', 'M' and the rest of 'm').
void ReadKeyAndMessage(Fields& f) {
    MtiRec.value = f.Byte();
    f.Bytes(MtiRec.key, MtiRec.value, MTI_KEY_SIZE - 1);
    MtiRec.key[MtiRec.value] = 0;
    MtiRec.length = f.Byte();
    f.Bytes(MtiRec.data, MtiRec.length, MTI_DATA_SIZE);
    MtiRec.data[MtiRec.length] = 0;
}

int ReadFileRecord(Fields& f, const char** problem) {
    const int count = f.Byte();
    MtiRec.length = count;
    MtiRec.fileType = f.Byte();
    if (count < 1) *problem = "file record count below 1";
    switch (MtiRec.fileType) {
    case FT_ICON: {
        f.Bytes(MtiRec.data, 8, 8);
        int end = 8;
        if (count > 9) {
            MtiRec.data[8] = '\t';
            f.Bytes(MtiRec.data + 9, count - 9, count - 9);
            end = count;
        } else if (count < 9) {
            *problem = "icon record count below 9";
        }
        MtiRec.data[end] = 0;
        break;
    }
    case FT_SCENE:
        f.Bytes(MtiRec.data, count, count);
        MtiRec.data[count] = 0;
        break;
    case FT_NOTEBOOK:
        MtiRec.key[0] = f.Byte();
        MtiRec.key[1] = f.Byte();
        if (count < 3) {
            *problem = "notebook record count below 3";
        } else {
            f.Bytes(MtiRec.data, count - 3, count - 3);
            MtiRec.data[count - 3] = 0;
        }
        break;
    case FT_RECORDING:
        MtiRec.rspLetter = f.Byte();
        MtiRec.codeCount = f.Byte();
        f.Bytes(MtiRec.codes, 5, 5);
        MtiRec.codes[5] = 0;
        if (MtiRec.codeCount > 5) *problem = "recording with more than 5 codes";
        break;
    case FT_OLD_ACT_HEADER:
        if (OldFormatFile) {
            if (count >= 1) f.Bytes(MtiRec.key, count - 1, count - 1);
        }
        break;
    case FT_OLD_ACT_KEYS:
        if (OldFormatFile) MtiRec.value = f.Byte();
        break;
    case FT_OLD_PAGE_KEYS:
        if (OldFormatFile) {
            MtiRec.value = f.Byte();
            if (count >= 2) f.Bytes(MtiRec.key, count - 2, count - 2);
        }
        break;
    default: break;
    }
    return 1;
}

}  // namespace

int MtiReadRecord() {
    MtiError = 0;
    MtiRefusal = "";
    int c;
    do {
        c = MtiGetChar();
        if (c < 0) return c;
    } while (!MtiLetterAccepted(c));
    MtiRec.letter = static_cast<uint8_t>(c);
    record_sum = 0;
    Fields f;
    const char* problem = nullptr;
    switch (c) {
    case 'a':
    case 'A': {
        const int count = f.Byte();
        MtiRec.length = count;
        MtiRec.value = f.Byte();
        if (count >= 1) f.Bytes(MtiRec.data, count - 1, count - 1);
        MtiRec.data[count >= 1 ? count - 1 : 0] = 0;
        if (count < 1) problem = "area record count below 1";
        else if (MtiRec.value < 1 || MtiRec.value > 6) problem = "area number outside 1 to 6";
        break;
    }
    case 'b':
    case 'B':
        MtiRec.value = f.Byte();
        f.Bytes(nullptr, MtiRec.value, 0);
        break;
    case 'e':
    case 'E': {
        const int n = f.Raw();
        const int d = f.Raw();
        if (f.status < 0) return f.status;
        if ((n == 'N' || n == 'n') && (d == 'D' || d == 'd')) {
            MtiError = END_OF_TX;
            return END_OF_TX;
        }
        return Refuse("broken end mark");
    }
    case 'I': {
        f.Byte();
        MtiRec.value = f.Byte();
        const int n = f.Byte() != 0 ? 1 : 0;
        MtiRec.length = n;
        f.Bytes(MtiRec.data, n, n);
        break;
    }
    case 'K':
    case 'k': f.Bytes(MtiRec.data, 256, 256); break;
    case 'N':
        ReadFileRecord(f, &problem);
        break;
    case 'U': {
        const int count = f.Byte();
        MtiRec.length = count;
        MtiRec.value = f.Byte();
        if (count >= 1) f.Bytes(MtiRec.data, count - 1, count - 1);
        if (count < 1) problem = "settings record count below 1";
        break;
    }
    case 'V': {
        int version = 0;
        for (int i = 0; i < 3; ++i) {
            const int d = f.Raw();
            if (f.status < 0) return f.status;
            if (d < '0' || d > '9') return MTI_NOT_MTI;
            version = version * 10 + (d - '0');
        }
        MtiVersion = version;
        if (version < 350) OldFormatFile = 1;
        if (version / 10 > MTI_VERSION_NUMBER / 10) return MTI_NEWER;
        return MtiTargetArea != 0 ? MTI_WHOLE_DEVICE : 1;
    }
    case 'v': {
        const int r = ReadHeader(f);
        return r;
    }
    case 'x': {
        const int hi = f.Byte();
        const int lo = f.Byte();
        const int offset = hi << 8 | lo;
        const int n = f.Byte();
        MtiRec.value = offset;
        const bool fits = offset + n < MTI_DATA_SIZE;
        f.Bytes(fits ? MtiRec.data + offset : nullptr, n, fits ? n : 0);
        if (!fits) {
            problem = "piece past the message buffer";
        } else {
            MtiRec.data[offset + n] = 0;
            MtiRec.length = offset + n;
            if (n > MTI_MAX_PIECE) problem = "piece longer than 128 bytes";
            else if (offset != 0 && offset != long_next) problem = "piece out of order";
        }
        break;
    }
    case 'X': {
        const int lead = f.Byte();
        MtiRec.value = f.Byte();
        f.Bytes(MtiRec.key, MtiRec.value, MTI_KEY_SIZE - 1);
        MtiRec.key[MtiRec.value] = 0;
        if (MtiVersion < 330 && MtiRec.key[0] == MARK_IR && MtiRec.length < MTI_DATA_SIZE - 1) {
            MtiRec.data[MtiRec.length++] = static_cast<uint8_t>(lead);
            MtiRec.data[MtiRec.length] = 0;
        }
        if (long_next <= 0) problem = "long record without its pieces";
        else if (MtiRec.value < 1 || MtiRec.value > 5) problem = "key of 0 or more than 5 bytes";
        break;
    }
    case 'm': {
        const int lead = f.Byte();
        ReadKeyAndMessage(f);
        if (MtiVersion < 330 && MtiRec.key[0] == MARK_IR) {
            MtiRec.data[MtiRec.length++] = static_cast<uint8_t>(lead);
            MtiRec.data[MtiRec.length] = 0;
        }
        if (MtiRec.value < 1 || MtiRec.value > 5) problem = "key of 0 or more than 5 bytes";
        break;
    }
    case 'P':
    case 'd':
    case 'D':
    case 'M':
        ReadKeyAndMessage(f);
        if (MtiRec.value < 1) problem = "empty key";
        break;
    case 'n': {
        const int count = f.Byte();
        const int n = count - 2;
        MtiRec.length = n < 0 ? 0 : (n > MTI_CHUNK ? MTI_CHUNK : n);
        const int hi = f.Byte();
        const int lo = f.Byte();
        MtiRec.chunk = hi << 8 | lo;
        if (f.status < 0) return f.status;
        if (MtiRec.chunk != MtiPrevChunk && MtiRec.chunk != MtiPrevChunk + 1) return Refuse("chunk out of order");
        f.Bytes(MtiRec.data, MtiRec.length, MTI_CHUNK);
        if (n < 1 || n > MTI_CHUNK) problem = "chunk of 0 or more than 32 bytes";
        break;
    }
    default: return Refuse("unknown letter");
    }
    if (f.status < 0) return f.status;
    const uint8_t expected = static_cast<uint8_t>(255 - record_sum);
    const uint8_t checksum = f.Byte();
    if (f.status < 0) return f.status;
    if (checksum != expected) return Refuse("wrong checksum");
    if (problem != nullptr) return Refuse(problem);
    // What the next records are checked against.
    switch (c) {
    case 'N': MtiPrevChunk = 0; break;
    case 'n': MtiPrevChunk = MtiRec.chunk; break;
    case 'x': long_next = MtiRec.length; break;
    case 'X': long_next = 0; break;
    case 'm': long_next = 0; break;
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------- structured messages

bool MtiDecodeStructured(const uint8_t* msg, int len, bool withPpred, MtiStructured* out) {
    *out = MtiStructured{};
    int p = 0;
    auto need = [&](int n) { return p + n <= len; };
    if (!need(1)) {
        MtiRefusal = "empty structured message";
        return false;
    }
    out->flags = msg[p++];
    if (out->flags & 2) {
        if (!need(4)) return (MtiRefusal = "colour past the message", false);
        out->colour = msg[p] | msg[p + 1] << 8 | static_cast<uint32_t>(msg[p + 2]) << 16 |
                      (msg[p + 3] ? 0x80000000u : 0);
        p += 4;
    }
    if (out->flags & 4) {
        if (!need(4)) return (MtiRefusal = "font past the message", false);
        memcpy(out->font, msg + p, 4);
        out->hasFont = true;
        p += 4;
    }
    if (!need(1)) return (MtiRefusal = "label length past the message", false);
    const int labelLen = msg[p++];
    if (labelLen > 32) return (MtiRefusal = "label longer than 32 bytes", false);
    if (!need(labelLen)) return (MtiRefusal = "label past the message", false);
    memcpy(out->label, msg + p, static_cast<size_t>(labelLen));
    out->label[labelLen] = 0;
    p += labelLen;
    if (!need(1)) return (MtiRefusal = "icon name length past the message", false);
    const int iconLen = msg[p++];
    if (iconLen > 8) return (MtiRefusal = "icon name longer than 8 bytes", false);
    if (!need(iconLen)) return (MtiRefusal = "icon name past the message", false);
    memcpy(out->icon, msg + p, static_cast<size_t>(iconLen));
    out->icon[iconLen] = 0;
    p += iconLen;
    if (withPpred) {
        if (!need(2)) return (MtiRefusal = "icon prediction past the message", false);
        out->ppred[0] = msg[p];
        out->ppred[1] = msg[p + 1];
        p += 2;
    }
    out->text = msg + p;
    out->textLen = len - p;
    // A label or icon name with a NUL inside would be stored shorter than it was sent.
    if (strlen(out->label) != static_cast<size_t>(labelLen) || strlen(out->icon) != static_cast<size_t>(iconLen))
        return (MtiRefusal = "NUL inside a label or icon name", false);
    return true;
}

int MtiEncodeStructured(const MtiStructured& in, bool withPpred, uint8_t* out) {
    int p = 0;
    const bool colour = (in.colour & 0xFFFFFF) != 0xFFFFFF;
    const bool font = in.hasFont && (in.font[0] | in.font[1] | in.font[2] | in.font[3]) != 0;
    out[p++] = static_cast<uint8_t>((in.flags & 0x19) | (colour ? 2 : 0) | (font ? 4 : 0));
    if (colour) {
        out[p++] = static_cast<uint8_t>(in.colour);
        out[p++] = static_cast<uint8_t>(in.colour >> 8);
        out[p++] = static_cast<uint8_t>(in.colour >> 16);
        out[p++] = (in.colour & 0x80000000u) ? 1 : 0;
    }
    if (font) {
        memcpy(out + p, in.font, 4);
        p += 4;
    }
    const int labelLen = static_cast<int>(strnlen(in.label, 32));
    out[p++] = static_cast<uint8_t>(labelLen);
    memcpy(out + p, in.label, static_cast<size_t>(labelLen));
    p += labelLen;
    const int iconLen = static_cast<int>(strnlen(in.icon, 8));
    out[p++] = static_cast<uint8_t>(iconLen);
    memcpy(out + p, in.icon, static_cast<size_t>(iconLen));
    p += iconLen;
    if (withPpred) {
        out[p++] = in.ppred[0];
        out[p++] = in.ppred[1];
    }
    const int room = MTI_DATA_SIZE - p;
    const int textLen = in.textLen < room ? in.textLen : room;
    if (textLen > 0) memcpy(out + p, in.text, static_cast<size_t>(textLen));
    return p + textLen;
}

}  // namespace vocabfiles
