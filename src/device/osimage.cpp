// The readers of the bring-up's card data (osimage.h): bitstream, OS image, version file,
// boot loader date and touch calibration record, as pure functions over bytes.
#include "osimage.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace device {

// Turns raw bytes read from the card or sent by the boot loader into checked values, without
// touching flash or files. The OS image path carries most of the weight: OsImageDecode pulls bytes
// through GzReader, which inflates on demand, and places each record at its flash offset in one
// buffer. The other functions stand alone and share no state. Failure comes back as false, a
// result code or an empty Bitstream.
Bitstream BitstreamSplit(const uint8_t* file, size_t n) {
    Bitstream b;
    if (!file) return b;
    const uint8_t* ff = static_cast<const uint8_t*>(memchr(file, 0xFF, n));
    if (!ff) return b;
    const size_t header = static_cast<size_t>(ff - file);   // the bytes before the 0xFF
    // A header of 50 bytes gives a field of 4 bytes, one of 60 gives the full 11, and one of 46 or
    // fewer leaves the length 0.
    if (header > 46) {
        b.header_field_len = std::min<size_t>(11, header - 46);
        memcpy(b.header_field, file + 46, b.header_field_len);
    }
    b.has_data = true;
    // Points into the caller's buffer, so the file bytes must outlive the Bitstream.
    b.data = ff;
    b.size = n - header;
    return b;
}

const char* OsImageResultText(int result) {
    switch (result) {
    case OS_IMAGE_OK: return "ok";
    case OS_IMAGE_GZIP: return "not a readable gzip stream";
    case OS_IMAGE_SIGNATURE: return "no B000FF signature";
    case OS_IMAGE_RANGE: return "the image does not fit the flash";
    case OS_IMAGE_RECORD: return "a record lies outside the image";
    case OS_IMAGE_CHECKSUM: return "a record's checksum does not match";
    case OS_IMAGE_TRUNCATED: return "the image is truncated";
    case OS_IMAGE_MEMORY: return "no memory for the image";
    default: return "unknown result";
    }
}

namespace {

// Inflates a gzip stream (members one after another, as gzip allows) on demand.
class GzReader {
public:
    GzReader(const uint8_t* data, size_t n) {
        z_.next_in = const_cast<Bytef*>(data);
        left_ = n;
        // 15 + 16 asks zlib for the largest window and the gzip wrapper only. The zeroed z_
        // selects zlib's default allocators.
        ok_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        feed();
    }
    ~GzReader() {
        if (ok_) inflateEnd(&z_);
    }
    // zlib's internal state belongs to this one z_stream; a copy would end it twice.
    GzReader(const GzReader&) = delete;
    GzReader& operator=(const GzReader&) = delete;

    // Reads exactly n bytes; false at the stream's end (truncated()) or on damage (damaged()).
    bool read(void* out, size_t n) {
        auto* p = static_cast<Bytef*>(out);
        while (n > 0) {
            if (!ok_ || damaged_) return false;
            const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
            z_.next_out = p;
            z_.avail_out = chunk;
            const int r = inflate(&z_, Z_NO_FLUSH);
            const size_t got = chunk - z_.avail_out;
            p += got;
            n -= got;
            // Refilling before the checks below means that avail_in == 0 there stands for the end
            // of the whole input, not just of one portion.
            feed();
            if (r == Z_STREAM_END) {
                // Another member may follow; anything else ends the data.
                if (z_.avail_in == 0 || z_.next_in[0] != 0x1F) return n == 0;
                if (inflateReset(&z_) != Z_OK) damaged_ = true;
                continue;
            }
            if (r == Z_BUF_ERROR && z_.avail_in == 0) return false;   // the stream stops in the middle
            if (r != Z_OK) damaged_ = true;
        }
        return true;
    }
    bool damaged() const { return !ok_ || damaged_; }

private:
    // zlib takes at most 4 GB of input at a time.
    void feed() {
        if (z_.avail_in == 0 && left_ > 0) {
            z_.avail_in = static_cast<uInt>(std::min<size_t>(left_, 1u << 30));
            left_ -= z_.avail_in;
        }
    }
    z_stream z_{};
    size_t left_ = 0;
    bool ok_ = false, damaged_ = false;
};

// Assembled bytewise, so p needs no alignment; the casts keep a high top byte from shifting into
// the sign bit of an int.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int OsImageDecode(const uint8_t* gz, size_t n, OsImage* out,
                  const std::function<void(uint64_t done, uint64_t total)>& progress) {
    *out = OsImage{};
    // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
    if (!gz || n < 18 || gz[0] != 0x1F || gz[1] != 0x8B) return OS_IMAGE_GZIP;
    GzReader z(gz, n);
    // Only the buffer is dropped; start, length and the records accepted so far stay in out.
    auto fail = [&](int result) {
        out->data.clear();
        out->data.shrink_to_fit();
        return result;
    };
    auto short_read = [&] { return fail(z.damaged() ? OS_IMAGE_GZIP : OS_IMAGE_TRUNCATED); };
    uint8_t head[15];
    if (!z.read(head, 7)) return short_read();
    if (memcmp(head, "B000FF\n", 7) != 0) return fail(OS_IMAGE_SIGNATURE);
    if (!z.read(head, 8)) return short_read();
    out->start = le32(head);
    out->length = le32(head + 4);
    // The image lies in the flash after the boot block: start and end inside it.
    const uint64_t first = out->start, last = uint64_t{out->start} + out->length;
    // The 64-bit sum keeps a huge length from wrapping: start 0x90040000 with length 0x80000000
    // ends at 0x110040000 and is refused.
    if (out->length == 0 || first < OS_IMAGE_BASE || last > uint64_t{FLASH_BASE} + FLASH_BYTES)
        return fail(OS_IMAGE_RANGE);
    out->end = static_cast<uint32_t>(last - OS_IMAGE_BASE);
    // Whole blocks: each block is programmed from the buffer in one piece.
    const size_t size = (static_cast<size_t>(out->end) + FLASH_BLOCK - 1) / FLASH_BLOCK * FLASH_BLOCK;
    try {
        out->data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return fail(OS_IMAGE_MEMORY);
    }
    uint64_t done = 0;
    for (;;) {
        if (!z.read(head, 12)) return short_read();
        OsImageRecord rec{le32(head), le32(head + 4), le32(head + 8)};
        if (rec.address == 0) break;   // the end record (its other fields: the entry point)
        // The address is tested against last first, so last - rec.address cannot wrap below zero.
        if (rec.address < first || rec.address > last || rec.length > last - rec.address) return fail(OS_IMAGE_RECORD);
        uint8_t* dst = out->data.data() + (rec.address - OS_IMAGE_BASE);
        // Inflates straight into place before the checksum is known, so a mismatch must discard
        // the buffer.
        if (!z.read(dst, rec.length)) return short_read();
        uint32_t sum = 0;
        for (uint32_t i = 0; i < rec.length; ++i) sum += dst[i];
        if (sum != rec.checksum) return fail(OS_IMAGE_CHECKSUM);
        out->records.push_back(rec);
        done += rec.length;
        if (progress) progress(done, out->length);
    }
    return OS_IMAGE_OK;
}

// Reading stops at the first non-hexadecimal character, so "A2" and a line break give 162.
// *version is untouched on failure.
bool ParseVersionFile(const std::string& text, uint32_t* version) {
    uint32_t v = 0;
    size_t digits = 0;
    for (; digits < 3 && digits < text.size(); ++digits) {
        // The ctype functions need a non-negative value, which a plain char above 0x7F may not be.
        const unsigned char c = static_cast<unsigned char>(text[digits]);
        if (!isxdigit(c)) break;
        v = v * 16 + static_cast<uint32_t>(isdigit(c) ? c - '0' : tolower(c) - 'a' + 10);
    }
    if (digits == 0) return false;
    *version = v;
    return true;
}

int MonthClass(const char* m) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (strncmp(m, kMonths[i], 3) != 0) continue;
        return i < 6 ? -1 : i == 6 ? 0 : 1;
    }
    return -1;
}

// The zeroed arrays have one spare byte each, which terminates the copied text for atoi. A missing
// or short reply counts as not too old.
bool BootLoaderTooOld(const uint8_t* reply, size_t n) {
    if (!reply || n < BOOT_REPLY_SIZE) return false;
    char month[4] = {}, day[3] = {}, year[5] = {};
    memcpy(month, reply + 107, 3);
    memcpy(day, reply + 111, 2);
    memcpy(year, reply + 114, 4);
    const int d = atoi(day), y = atoi(year), m = MonthClass(month);
    // "Jul 15 2004" is too old, "Jul 16 2004" is not.
    return y < 2005 && (m < 0 || (m == 0 && d < 16));
}

// The limit of 192 plus the 8-byte name exactly fills the 200-byte record. The word count covers
// name and value, rounded up: 5 value bytes make 13, hence 4 words, the last padded with 0xFF.
bool BuildCalibrationRecord(const std::vector<uint8_t>& value, std::vector<uint8_t>* record, size_t* words) {
    if (value.size() > CAL_VALUE_MAX) return false;
    record->assign(CAL_RECORD_SIZE, 0xFF);
    static const uint8_t kCal[8] = {'C', 0, 'a', 0, 'l', 0, 0, 0};
    memcpy(record->data(), kCal, sizeof kCal);
    std::copy(value.begin(), value.end(), record->begin() + sizeof kCal);
    *words = (value.size() + 11) / 4;
    return true;
}

}  // namespace device
