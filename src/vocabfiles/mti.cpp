// The MTI codec: buffered hexadecimal writing and reading, and the record reader.
#include "mti.h"

#include <cstring>
#include <vector>

#include "device/transfer_storage.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "vocab/dbase.h"

namespace vocabfiles {


namespace {

// Writes and reads records made of a letter, fields as pairs of hexadecimal digits and a closing
// checksum, through one buffer for each direction. On the write side MtiBeginRecord clears
// record_sum, MtiPutHex adds to it and MtiEndRecord closes the record with it. On the read side
// MtiReadRecord finds the next accepted letter, fills MtiRec through Fields and checks the sum
// before it reports a record as good. MtiState is shared by all of this and also carries what
// later records are checked against: the version, the previous chunk and the expected offset of a
// long message.
void EnsureBuffers(MtiState& s) {
    if (s.out_buf.empty()) s.out_buf.resize(MTI_BUF_SIZE);
    if (s.in_buf.empty()) s.in_buf.resize(MTI_BUF_SIZE);
}

// Buffered output is dropped here, not written. MtiError, MtiVersion and OldFormatFile keep their
// values.
void ResetState(MtiState& s) {
    EnsureBuffers(s);
    s.iMtiBufCount = 0;
    s.in_index = s.in_count = 0;
    s.record_sum = 0;
    s.long_next = 0;
    s.MtiPrevChunk = 0;
}

}  // namespace

bool MtiOpenRead(MtiState& s, const std::string& device_path) {
    // A file still open is closed without a flush, so pending output needs MtiClose first.
    s.hMtiFile.close();
    ResetState(s);
    return s.hMtiFile.open(device_path, plat::kFileRead, plat::Disposition::OpenExisting);
}

bool MtiOpenWrite(MtiState& s, const std::string& device_path) {
    s.hMtiFile.close();
    ResetState(s);
    return s.hMtiFile.open(device_path, plat::kFileRead | plat::kFileWrite, plat::Disposition::CreateAlways);
}

bool MtiFileOpen(const MtiState& s) { return s.hMtiFile.is_open(); }

// Returns 0 when no file is open. The flush has to come before the close, as MtiFlush can't write
// without an open file.
int MtiClose(MtiState& s) {
    if (!s.hMtiFile.is_open()) return 0;
    const int32_t before = s.MtiError;
    MtiFlush(s);
    const bool flushed = s.MtiError == before || s.MtiError == 0;
    s.hMtiFile.close();
    return flushed ? 1 : 0;
}

// ---------------------------------------------------------------- write side

void MtiPutByte(MtiState& s, uint8_t c) {
    EnsureBuffers(s);
    MtiProgress(s, 1);
    s.out_buf[static_cast<size_t>(s.iMtiBufCount++)] = c;
    // Flushing as soon as the buffer is full keeps the index in range for the next byte.
    if (s.iMtiBufCount >= MTI_BUF_SIZE) MtiFlush(s);
}

void MtiPutString(MtiState& s, const char* text) {
    for (; *text; ++text) MtiPutByte(s, static_cast<uint8_t>(*text));
}

// Byte 0x3C goes out as the characters 3 and C and adds 60 to the sum. Only bytes written here are
// summed; the record letter and line ends go through MtiPutByte and are not.
void MtiPutHex(MtiState& s, uint8_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    MtiPutByte(s, static_cast<uint8_t>(kDigits[b >> 4]));
    MtiPutByte(s, static_cast<uint8_t>(kDigits[b & 15]));
    s.record_sum = static_cast<uint8_t>(s.record_sum + b);
}

void MtiFlush(MtiState& s) {
    if (s.iMtiBufCount == 0) return;
    if (!s.hMtiFile.is_open() || !s.hMtiFile.write(s.out_buf.data(), static_cast<size_t>(s.iMtiBufCount))) {
        s.MtiError = plat::file_last_error() == plat::FileError::DiskFull ? MTI_DISK_FULL : MTI_IO;
    }
    // The count is cleared after a failed write too, so those bytes are not tried again and
    // MtiError is the only sign of the loss.
    s.iMtiBufCount = 0;
}

void MtiBeginRecord(MtiState& s, char letter) {
    s.record_sum = 0;
    MtiPutByte(s, static_cast<uint8_t>(letter));
}

int MtiEndRecord(MtiState& s) {
    // The argument is worked out before MtiPutHex adds it to the sum. Bytes 0x10 and 0x20 sum to
    // 0x30, so CF is written, and all bytes with the checksum add up to 255.
    MtiPutHex(s, static_cast<uint8_t>(255 - s.record_sum));
    MtiPutString(s, "\r\n");
    return s.MtiError != 0 ? s.MtiError : 1;
}

int32_t MtiBufferedCount(const MtiState& s) { return s.iMtiBufCount; }

// ---------------------------------------------------------------- read side

void MtiResetInput(MtiState& s) {
    EnsureBuffers(s);
    s.in_index = s.in_count = 0;
    s.long_next = 0;
}

int MtiGetRaw(MtiState& s, uint8_t* c) {
    // The file is read only once the buffer is used up. A read of 0 bytes is the end of the data
    // and is kept apart from a failed read.
    if (s.in_index >= s.in_count) {
        if (!s.hMtiFile.is_open()) {
            s.MtiError = MTI_IO;
            return MTI_IO;
        }
        const int64_t n = s.hMtiFile.read(s.in_buf.data(), MTI_BUF_SIZE);
        if (n < 0) {
            s.MtiError = MTI_IO;
            return MTI_IO;
        }
        if (n == 0) {
            s.MtiError = END_OF_TX;
            return END_OF_TX;
        }
        s.in_index = 0;
        s.in_count = static_cast<int32_t>(n);
    }
    *c = s.in_buf[static_cast<size_t>(s.in_index++)];
    return 1;
}

// Only digits and capital A to F have a value; any other character, small letters included, counts
// as 0.
int HexNibble(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

uint8_t MtiGetHex(MtiState& s) {
    uint8_t hi = 0, lo = 0;
    if (MtiGetRaw(s, &hi) == 1) MtiGetRaw(s, &lo);
    // An MtiError left from an earlier call also gives 0 here, which is why MtiReadRecord clears
    // it before each record. The 0 is not added to the sum.
    if (s.MtiError != 0) return 0;
    MtiProgress(s, 2);
    const uint8_t value = static_cast<uint8_t>(HexNibble(hi) * 16 + HexNibble(lo));
    s.record_sum = static_cast<uint8_t>(s.record_sum + value);
    return value;
}

// The result is either a character from 0 to 255 or an error code, so callers test for a value
// below 0.
int MtiGetChar(MtiState& s) {
    uint8_t c = 0;
    if (MtiGetRaw(s, &c) != 1) return s.MtiError;
    MtiProgress(s, 1);
    return c;
}

void MtiProgress(MtiState& s, int n) {
    if (device::doing_mti.load() == 0) return;
    s.MtiProgressCount += n;
    // The panel gets whole units of 1024 characters, and nothing is sent until the count has
    // passed the first one.
    if (s.MtiProgressPanel != nullptr && s.MtiProgressCount >= 1025)
        s.MtiProgressPanel->Update(s.MtiProgressCount / 1024);
}

bool MtiLetterAccepted(MtiState& s, int c) {
    // Files older than version 300 use the older letters A, B, D, E, R and b (never in icon
    // loads); the end mark "END" is taken in every file.
    static const char kCurrent[] = "EIKMNPUVXadekmnvx";
    static const char kOld[] = "ABDEIKMNPRUVXabdekmnvx";
    const bool older =
        s.MtiVersion < 300 && s.MtiTransferKind != KIND_ICON_FOLDER && s.MtiTransferKind != KIND_ICON_MTI;
    // strchr also finds the closing NUL of a string, so without this test a 0 byte would be taken
    // as a record letter.
    if (c == 0) return false;
    return strchr(older ? kOld : kCurrent, c) != nullptr;
}

namespace {

// A record field reader that stops at the first failure: inside a record the end of the data
// is a cut-off record, not the end of the transfer.
struct Fields {
    MtiState& s;
    int status = 1;
    uint8_t Byte() {
        // After a failure each further call returns 0 without reading, so a caller can read
        // several fields in a row and test status once.
        if (status < 0) return 0;
        const uint8_t b = MtiGetHex(s);
        if (s.MtiError != 0) status = s.MtiError == END_OF_TX ? MTI_CUT : s.MtiError;
        return b;
    }
    int Raw() {
        if (status < 0) return 0;
        const int c = MtiGetChar(s);
        if (c < 0) {
            status = c == END_OF_TX ? MTI_CUT : c;
            return 0;
        }
        return c;
    }
    // n bytes into dest (when given) of which at most room are kept.
    void Bytes(uint8_t* dest, int n, int room) {
        for (int i = 0; i < n && status >= 0; ++i) {
            // Bytes past room are still read, because they belong to the record and to its
            // checksum.
            const uint8_t b = Byte();
            if (dest != nullptr && i < room) dest[i] = b;
        }
    }
};

bool TypeWordsBegin(const char* words, const char* prefix) { return strncmp(words, prefix, strlen(prefix)) == 0; }

int Refuse(MtiState& s, const char* why) {
    s.MtiRefusal = why;
    // A refused 'n' is remembered in MtiChunkRefused. A refused 'x' sets long_next to -1, so later
    // pieces with an offset above 0 and the closing 'X' are refused too, until a piece at offset 0
    // starts over.
    if (s.MtiRec.letter == 'n') s.MtiChunkRefused = 1;
    if (s.MtiRec.letter == 'x') s.long_next = -1;
    return MTI_REFUSED;
}

// The header is plain text without a checksum: three version digits, a character that is skipped,
// the area count, another skipped character, then the type words up to the line end.
int ReadHeader(MtiState& s, Fields& f) {
    int version = 0;
    for (int i = 0; i < 3; ++i) {
        const int c = f.Raw();
        if (f.status < 0) return f.status;
        if (c < '0' || c > '9') return MTI_NOT_MTI;
        version = version * 10 + (c - '0');
    }
    s.MtiVersion = version;
    f.Raw();
    // On a cut file Raw gives 0 and digit becomes -48, but the status test on the next line
    // returns before it is used.
    const int digit = f.Raw() - '0';
    if (f.status < 0) return f.status;
    s.MtiRec.value = digit;
    if (digit < 1 || digit > 6) return Refuse(s, "area count outside 1 to 6");
    f.Raw();
    int kept = 0;
    for (;;) {
        const int c = f.Raw();
        if (f.status < 0) return f.status;
        if (c == '\r' || c == '\n') break;
        // Words past MTI_TYPE_WORDS_MAX are dropped, yet the line is read to its end so that the
        // next record starts in the right place.
        if (kept < MTI_TYPE_WORDS_MAX) s.MtiRec.data[kept++] = static_cast<uint8_t>(c);
    }
    s.MtiRec.data[kept] = 0;
    const char* words = reinterpret_cast<const char*>(s.MtiRec.data);
    const int kind = s.MtiTransferKind;
    const bool family = TypeWordsBegin(words, "TOLVERN") || TypeWordsBegin(words, "GREENHOLLOW") ||
                        ((kind == KIND_IR || kind == KIND_CONTACTS) && TypeWordsBegin(words, "IXO"));
    // The family test comes before the tests by kind, so a foreign file is reported as MTI_NOT_MTI
    // and a known one with other contents as MTI_WRONG_CONTENT.
    if (!family) return MTI_NOT_MTI;
    if (version < 350) s.OldFormatFile = 1;
    if (kind == KIND_PAGES && !TypeWordsBegin(words, "TOLVERN PAGE") && !TypeWordsBegin(words, "TOLVERN ACTI") &&
        !TypeWordsBegin(words, "GREENHOLLOW PAGE") && !TypeWordsBegin(words, "GREENHOLLOW ACTI"))
        return MTI_WRONG_CONTENT;
    if (kind == KIND_IR && !TypeWordsBegin(words, "TOLVERN IR") && !TypeWordsBegin(words, "IXO IR"))
        return MTI_WRONG_CONTENT;
    if (kind == KIND_CONTACTS && !TypeWordsBegin(words, "IXO CONTACTS") && !TypeWordsBegin(words, "TOLVERN CONTACTS"))
        return MTI_WRONG_CONTENT;
    // Dividing by 10 ignores the last version digit: 351 and 359 both compare as 35.
    if (version / 10 > MTI_VERSION_NUMBER / 10) return MTI_NEWER;
    // A file with more than one area can't be loaded into a single target area.
    if (s.MtiTargetArea != 0 && digit > 1) return MTI_WHOLE_DEVICE;
    return 1;
}

// Key, then message, NUL-terminated ('P', 'd', 'D', 'M' and the rest of 'm').
void ReadKeyAndMessage(MtiState& s, Fields& f) {
    // Both lengths are single bytes, so neither part can be longer than 255.
    s.MtiRec.value = f.Byte();
    f.Bytes(s.MtiRec.key, s.MtiRec.value, MTI_KEY_SIZE - 1);
    s.MtiRec.key[s.MtiRec.value] = 0;
    s.MtiRec.length = f.Byte();
    f.Bytes(s.MtiRec.data, s.MtiRec.length, MTI_DATA_SIZE);
    s.MtiRec.data[s.MtiRec.length] = 0;
}

int ReadFileRecord(MtiState& s, Fields& f, const char** problem) {
    // For most types the count includes the type byte, so the payload is shorter than the count. A
    // bad count is noted in problem and reported only after the checksum has been compared.
    const int count = f.Byte();
    s.MtiRec.length = count;
    s.MtiRec.fileType = f.Byte();
    if (count < 1) *problem = "file record count below 1";
    switch (s.MtiRec.fileType) {
    case FT_ICON: {
        f.Bytes(s.MtiRec.data, 8, 8);
        int end = 8;
        // A count of 9 is the type byte and an 8-byte name. With 12, the name fills 0 to 7, a tab
        // goes to 8, the three further bytes to 9 to 11 and the NUL to 12.
        if (count > 9) {
            s.MtiRec.data[8] = '\t';
            f.Bytes(s.MtiRec.data + 9, count - 9, count - 9);
            end = count;
        } else if (count < 9) {
            *problem = "icon record count below 9";
        }
        s.MtiRec.data[end] = 0;
        break;
    }
    case FT_SCENE:
        // Here the count covers the data bytes alone, without the type byte.
        f.Bytes(s.MtiRec.data, count, count);
        s.MtiRec.data[count] = 0;
        break;
    case FT_NOTEBOOK:
        s.MtiRec.key[0] = f.Byte();
        s.MtiRec.key[1] = f.Byte();
        if (count < 3) {
            *problem = "notebook record count below 3";
        } else {
            // The type byte and the two key bytes are part of the count, so a count of 10 leaves 7
            // data bytes.
            f.Bytes(s.MtiRec.data, count - 3, count - 3);
            s.MtiRec.data[count - 3] = 0;
        }
        break;
    case FT_RECORDING:
        s.MtiRec.rspLetter = f.Byte();
        s.MtiRec.codeCount = f.Byte();
        // Five code bytes are read whatever codeCount says.
        f.Bytes(s.MtiRec.codes, 5, 5);
        s.MtiRec.codes[5] = 0;
        if (s.MtiRec.codeCount > 5) *problem = "recording with more than 5 codes";
        break;
    case FT_OLD_ACT_HEADER:
        if (s.OldFormatFile) {
            if (count >= 1) f.Bytes(s.MtiRec.key, count - 1, count - 1);
        }
        break;
    case FT_OLD_ACT_KEYS:
        if (s.OldFormatFile) s.MtiRec.value = f.Byte();
        break;
    case FT_OLD_PAGE_KEYS:
        if (s.OldFormatFile) {
            s.MtiRec.value = f.Byte();
            if (count >= 2) f.Bytes(s.MtiRec.key, count - 2, count - 2);
        }
        break;
    default: break;
    }
    return 1;
}

}  // namespace

// Returns 1 for a good record, and MTI_REFUSED with the reason in MtiRefusal for a bad one. Other
// results pass on an end of data, a read error or a header that doesn't suit the load. MtiRec may
// be partly overwritten even when the record is refused.
int MtiReadRecord(MtiState& s) {
    s.MtiError = 0;
    s.MtiRefusal = "";
    int c;
    do {
        c = MtiGetChar(s);
        if (c < 0) return c;
    } while (!MtiLetterAccepted(s, c));
    s.MtiRec.letter = static_cast<uint8_t>(c);
    s.record_sum = 0;
    Fields f{s};
    const char* problem = nullptr;
    switch (c) {
    case 'a':
    case 'A': {
        const int count = f.Byte();
        s.MtiRec.length = count;
        s.MtiRec.value = f.Byte();
        // The count includes the area number, so a count of 5 leaves 4 data bytes and the NUL goes
        // to index 4.
        if (count >= 1) f.Bytes(s.MtiRec.data, count - 1, count - 1);
        s.MtiRec.data[count >= 1 ? count - 1 : 0] = 0;
        if (count < 1) problem = "area record count below 1";
        else if (s.MtiRec.value < 1 || s.MtiRec.value > 6) problem = "area number outside 1 to 6";
        break;
    }
    case 'b':
    case 'B':
    case 'R':   // an old record of no use here: a count and that many bytes, skipped whole
        s.MtiRec.value = f.Byte();
        f.Bytes(nullptr, s.MtiRec.value, 0);
        break;
    case 'e':
    case 'E': {
        const int n = f.Raw();
        const int d = f.Raw();
        if (f.status < 0) return f.status;
        if ((n == 'N' || n == 'n') && (d == 'D' || d == 'd')) {
            // The end mark gives the same result as running out of data between records, so a
            // caller handles both in one way.
            s.MtiError = END_OF_TX;
            return END_OF_TX;
        }
        return Refuse(s, "broken end mark");
    }
    case 'I': {
        f.Byte();
        s.MtiRec.value = f.Byte();
        // Any length other than 0 is taken as 1, so at most one data byte is read.
        const int n = f.Byte() != 0 ? 1 : 0;
        s.MtiRec.length = n;
        f.Bytes(s.MtiRec.data, n, n);
        break;
    }
    case 'K':
    case 'k': f.Bytes(s.MtiRec.data, 256, 256); break;
    case 'N':
        ReadFileRecord(s, f, &problem);
        break;
    case 'U': {
        const int count = f.Byte();
        s.MtiRec.length = count;
        s.MtiRec.value = f.Byte();
        if (count >= 1) f.Bytes(s.MtiRec.data, count - 1, count - 1);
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
        s.MtiVersion = version;
        if (version < 350) s.OldFormatFile = 1;
        if (version / 10 > MTI_VERSION_NUMBER / 10) return MTI_NEWER;
        // This record has no checksum and returns directly. It is turned down when the load is
        // aimed at a single area.
        return s.MtiTargetArea != 0 ? MTI_WHOLE_DEVICE : 1;
    }
    case 'v': {
        const int r = ReadHeader(s, f);
        return r;
    }
    case 'x': {
        const int hi = f.Byte();
        const int lo = f.Byte();
        // The high byte comes first: 1 and 0 give offset 256.
        const int offset = hi << 8 | lo;
        const int n = f.Byte();
        s.MtiRec.value = offset;
        // The strict comparison keeps a place for the NUL. A piece that doesn't fit is still read,
        // without being stored, so the checksum that follows is found.
        const bool fits = offset + n < MTI_DATA_SIZE;
        f.Bytes(fits ? s.MtiRec.data + offset : nullptr, n, fits ? n : 0);
        if (!fits) {
            problem = "piece past the message buffer";
        } else {
            s.MtiRec.data[offset + n] = 0;
            s.MtiRec.length = offset + n;
            if (n > MTI_MAX_PIECE) problem = "piece longer than 128 bytes";
            else if (offset != 0 && offset != s.long_next) problem = "piece out of order";
        }
        break;
    }
    case 'X': {
        const int lead = f.Byte();
        s.MtiRec.value = f.Byte();
        f.Bytes(s.MtiRec.key, s.MtiRec.value, MTI_KEY_SIZE - 1);
        s.MtiRec.key[s.MtiRec.value] = 0;
        // The message is still in data from the 'x' records before. Below version 330, a key that
        // begins with MARK_IR has the lead byte added to the end of its message.
        if (s.MtiVersion < 330 && s.MtiRec.key[0] == MARK_IR && s.MtiRec.length < MTI_DATA_SIZE - 1) {
            s.MtiRec.data[s.MtiRec.length++] = static_cast<uint8_t>(lead);
            s.MtiRec.data[s.MtiRec.length] = 0;
        }
        // long_next is above 0 only after a good piece with data, so an 'X' on its own, after a
        // refused piece or after another 'X' is refused.
        if (s.long_next <= 0) problem = "long record without its pieces";
        else if (s.MtiRec.value < 1 || s.MtiRec.value > 5) problem = "key of 0 or more than 5 bytes";
        break;
    }
    case 'm': {
        const int lead = f.Byte();
        ReadKeyAndMessage(s, f);
        if (s.MtiVersion < 330 && s.MtiRec.key[0] == MARK_IR) {
            // The lead byte is read before the key but stored behind the message, as in the 'X'
            // case.
            s.MtiRec.data[s.MtiRec.length++] = static_cast<uint8_t>(lead);
            s.MtiRec.data[s.MtiRec.length] = 0;
        }
        if (s.MtiRec.value < 1 || s.MtiRec.value > 5) problem = "key of 0 or more than 5 bytes";
        break;
    }
    case 'P':
    case 'd':
    case 'D':
    case 'M':
        ReadKeyAndMessage(s, f);
        if (s.MtiRec.value < 1) problem = "empty key";
        // A word's key is stored in at most 32 bytes.
        else if (c != 'M' && s.MtiRec.value > vocab::DB_MAX_KEY) problem = "key longer than 32 bytes";
        break;
    case 'n': {
        const int count = f.Byte();
        // The count includes the two bytes of the chunk number, so 34 means 32 data bytes. The
        // length is clamped before it is used for reading, and a count outside the range is
        // refused after the checksum.
        const int n = count - 2;
        s.MtiRec.length = n < 0 ? 0 : (n > MTI_CHUNK ? MTI_CHUNK : n);
        const int hi = f.Byte();
        const int lo = f.Byte();
        s.MtiRec.chunk = hi << 8 | lo;
        if (f.status < 0) return f.status;
        // The same number as before is allowed as well as the next one, so a chunk may be
        // repeated. After chunk 4, both 4 and 5 pass and 6 is refused.
        if (s.MtiRec.chunk != s.MtiPrevChunk && s.MtiRec.chunk != s.MtiPrevChunk + 1)
            return Refuse(s, "chunk out of order");
        f.Bytes(s.MtiRec.data, s.MtiRec.length, MTI_CHUNK);
        if (n < 1 || n > MTI_CHUNK) problem = "chunk of 0 or more than 32 bytes";
        break;
    }
    default: return Refuse(s, "unknown letter");
    }
    if (f.status < 0) return f.status;
    // This must be worked out before the checksum byte is read, since Byte adds that byte to the
    // sum as well. Fields that sum to 0x30 expect 0xCF.
    const uint8_t expected = static_cast<uint8_t>(255 - s.record_sum);
    const uint8_t checksum = f.Byte();
    if (f.status < 0) return f.status;
    // The checksum is judged before problem, so a damaged record is reported as damaged and not by
    // whatever its garbled fields look like.
    if (checksum != expected) return Refuse(s, "wrong checksum");
    if (problem != nullptr) return Refuse(s, problem);
    // What the next records are checked against.
    switch (c) {
    // Only a record that passed every test changes these. An 'N' resets the chunk number, so its
    // first chunk may be 0 or 1. After an 'x' of 128 bytes at offset 0, the next piece must begin
    // at 128.
    case 'N': s.MtiPrevChunk = 0; break;
    case 'n': s.MtiPrevChunk = s.MtiRec.chunk; break;
    case 'x': s.long_next = s.MtiRec.length; break;
    case 'X': s.long_next = 0; break;
    case 'm': s.long_next = 0; break;
    default: break;
    }
    return 1;
}

// ---------------------------------------------------------------- structured messages

bool MtiDecodeStructured(MtiState& s, const uint8_t* msg, int len, bool withPpred, MtiStructured* out) {
    *out = MtiStructured{};
    int p = 0;
    // Each read is preceded by this test, so a message cut at any field fails with a reason
    // instead of being read past its end. Fields already decoded stay in out.
    auto need = [&](int n) { return p + n <= len; };
    if (!need(1)) {
        s.MtiRefusal = "empty structured message";
        return false;
    }
    out->flags = msg[p++];
    if (out->flags & 2) {
        if (!need(4)) return (s.MtiRefusal = "colour past the message", false);
        // The colour is stored low byte first, and a fourth byte other than 0 sets the top bit: 10
        // 20 30 01 in hexadecimal gives 0x80302010.
        out->colour = msg[p] | msg[p + 1] << 8 | static_cast<uint32_t>(msg[p + 2]) << 16 |
                      (msg[p + 3] ? 0x80000000u : 0);
        p += 4;
    }
    if (out->flags & 4) {
        if (!need(4)) return (s.MtiRefusal = "font past the message", false);
        memcpy(out->font, msg + p, 4);
        out->hasFont = true;
        p += 4;
    }
    if (!need(1)) return (s.MtiRefusal = "label length past the message", false);
    const int labelLen = msg[p++];
    if (labelLen > 32) return (s.MtiRefusal = "label longer than 32 bytes", false);
    if (!need(labelLen)) return (s.MtiRefusal = "label past the message", false);
    memcpy(out->label, msg + p, static_cast<size_t>(labelLen));
    out->label[labelLen] = 0;
    p += labelLen;
    if (!need(1)) return (s.MtiRefusal = "icon name length past the message", false);
    const int iconLen = msg[p++];
    if (iconLen > 8) return (s.MtiRefusal = "icon name longer than 8 bytes", false);
    if (!need(iconLen)) return (s.MtiRefusal = "icon name past the message", false);
    memcpy(out->icon, msg + p, static_cast<size_t>(iconLen));
    out->icon[iconLen] = 0;
    p += iconLen;
    if (withPpred) {
        if (!need(2)) return (s.MtiRefusal = "icon prediction past the message", false);
        out->ppred[0] = msg[p];
        out->ppred[1] = msg[p + 1];
        p += 2;
    }
    // The text is not copied: it points into msg and ends by textLen, not by a NUL, so msg must
    // outlive out.
    out->text = msg + p;
    out->textLen = len - p;
    // A label or icon name with a NUL inside would be stored shorter than it was sent.
    if (strlen(out->label) != static_cast<size_t>(labelLen) || strlen(out->icon) != static_cast<size_t>(iconLen))
        return (s.MtiRefusal = "NUL inside a label or icon name", false);
    return true;
}

int MtiEncodeStructured(const MtiStructured& in, bool withPpred, uint8_t* out) {
    int p = 0;
    // White is not written, whatever the top bit says, and neither is a font of four zero bytes;
    // their flag bits are left clear to match.
    const bool colour = (in.colour & 0xFFFFFF) != 0xFFFFFF;
    const bool font = in.hasFont && (in.font[0] | in.font[1] | in.font[2] | in.font[3]) != 0;
    // Flags 2 and 4 are worked out afresh from what is really written, and only the bits of 0x19
    // come from the caller. Flags 0x07 with a white colour and a usable font become 0x05.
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
    // The limits of 32 and 8 bytes are those the decoder checks, so a longer label or icon name is
    // cut to what it accepts.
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
    // The text is cut to the space left, so the result never exceeds MTI_DATA_SIZE bytes, which
    // out must be able to hold.
    const int room = MTI_DATA_SIZE - p;
    const int textLen = in.textLen < room ? in.textLen : room;
    if (textLen > 0) memcpy(out + p, in.text, static_cast<size_t>(textLen));
    return p + textLen;
}

}  // namespace vocabfiles
