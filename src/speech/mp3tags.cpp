// The buffered file, the tag reader and the copying of sound files without their ID3v2 tag.
// Tags are untrusted input: every size is checked against the tag and the file, every field is
// cut to its 30 bytes with the NUL.
#include <algorithm>
#include <cstring>

#include "mp3list.h"

#include "frame/crt.h"
#include "platform/trace.h"

namespace speech {

// ------------------------------------------------------------------ BufferedFile

BufferedFile::BufferedFile(plat::File* file, int type) : type_(type) {
    if (!FRAME_CHECK(file != nullptr && file->is_open()) || !FRAME_CHECK(type >= 0 && type <= 1)) return;
    m_bRxBuf.resize(FILE_BUF_RW_SIZE);
    file_ = file;
}

BufferedFile::~BufferedFile() {
    if (file_) Close();
}

int BufferedFile::ReadByte(uint8_t* out) {
    if (!file_ || type_ != 0) return 0;
    if (m_iRxOut >= m_iRxCount) {
        const int64_t got = file_->read(m_bRxBuf.data(), FILE_BUF_RW_SIZE);
        m_iRxCount = got > 0 ? static_cast<size_t>(got) : 0;
        m_iRxOut = 0;
        if (m_iRxCount == 0) return 0;
    }
    *out = m_bRxBuf[m_iRxOut++];
    return 1;
}

void BufferedFile::UnreadByte() {
    if (!file_ || type_ != 0) return;
    if (m_iRxOut > 0) {
        --m_iRxOut;
        return;
    }
    // Nothing of this buffer was read: the byte before it lies in the file before everything
    // the buffer holds. Step back by what was read into it and one byte more.
    if (file_->seek(-static_cast<int64_t>(m_iRxCount) - 1, plat::SeekFrom::Current) < 0) return;
    m_iRxCount = m_iRxOut = 0;
}

bool BufferedFile::Flush() {
    if (m_iRxOut == 0) return true;
    const bool ok = file_->write(m_bRxBuf.data(), m_iRxOut);
    m_iRxOut = 0;
    if (!ok) failed_ = true;
    return ok;
}

bool BufferedFile::WriteByte(uint8_t b) {
    if (!file_ || type_ != 1) return false;
    if (m_iRxOut >= FILE_BUF_RW_SIZE && !Flush()) return false;
    m_bRxBuf[m_iRxOut++] = b;
    return true;
}

bool BufferedFile::WriteBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (!WriteByte(b[i])) return false;
    return true;
}

bool BufferedFile::Close() {
    if (!file_) return false;
    if (type_ == 1) Flush();
    file_->close();
    file_ = nullptr;
    return !failed_;
}

// ------------------------------------------------------------------ tags

namespace {

constexpr size_t kTagReadMax = FILE_BUF_RW_SIZE;   // the most of a tag looked at for titles

uint32_t Synchsafe(const uint8_t* b) {
    return uint32_t{b[0] & 0x7Fu} << 21 | uint32_t{b[1] & 0x7Fu} << 14 | uint32_t{b[2] & 0x7Fu} << 7 | (b[3] & 0x7Fu);
}

uint32_t BigEndian32(const uint8_t* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair stands for 0xFF.
std::vector<uint8_t> Resync(const uint8_t* p, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00) ++i;
    }
    return out;
}

void AppendLatin1(std::string* out, uint32_t cp) { out->push_back(cp < 256 ? static_cast<char>(cp) : '?'); }

// A text frame's body (encoding byte first) as Latin-1, up to its first NUL.
std::string FrameText(const uint8_t* p, size_t n) {
    std::string s;
    if (n == 0) return s;
    const uint8_t enc = p[0];
    ++p;
    --n;
    switch (enc) {
    case 0:
        for (size_t i = 0; i < n && p[i]; ++i) s.push_back(static_cast<char>(p[i]));
        break;
    case 1:
    case 2: {
        bool big = enc == 2;
        size_t i = 0;
        if (enc == 1 && n >= 2) {
            if (p[0] == 0xFE && p[1] == 0xFF) big = true;
            if ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)) i = 2;
        }
        for (; i + 1 < n; i += 2) {
            uint32_t u = big ? (uint32_t{p[i]} << 8 | p[i + 1]) : (uint32_t{p[i + 1]} << 8 | p[i]);
            if (u == 0) break;
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {   // a surrogate pair: outside Latin-1
                i += 2;
                u = 0x10000;
            }
            AppendLatin1(&s, u);
        }
        break;
    }
    case 3:
        for (size_t i = 0; i < n && p[i];) {
            const uint8_t c = p[i];
            if (c < 0x80) {
                s.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            uint32_t cp = len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
            bool ok = len > 1 && i + static_cast<size_t>(len) <= n;
            for (int k = 1; ok && k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) ok = false;
                else cp = cp << 6 | (p[i + k] & 0x3Fu);
            }
            AppendLatin1(&s, ok ? cp : c);   // a stray byte is taken as Latin-1
            i += ok ? static_cast<size_t>(len) : 1;
        }
        break;
    default:
        break;   // an encoding not defined: no text
    }
    return s;
}

// A field: cut to 29 characters and its NUL, trailing white space removed.
void SetField(char* field, const std::string& text) {
    size_t n = std::min(text.size(), MP3_TAG_FIELD - 1);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n' ||
                     text[n - 1] == '\0'))
        --n;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

}  // namespace

bool Mp3Tags::ReadV2(const uint8_t* p, size_t n, uint64_t size) {
    if (n < 10 || std::memcmp(p, "ID3", 3) != 0) return false;
    const uint8_t version = p[3], flags = p[5];
    if (version < 3 || version > 4) return false;
    // The tag as far as both the file and the bytes at hand hold it.
    uint64_t tag_size = Synchsafe(p + 6);
    tag_size = std::min<uint64_t>(tag_size, size > 10 ? size - 10 : 0);
    tag_size = std::min<uint64_t>(tag_size, n - 10);
    std::vector<uint8_t> body(p + 10, p + 10 + tag_size);
    if (version == 3 && (flags & 0x80)) body = Resync(body.data(), body.size());
    size_t pos = 0;
    if (flags & 0x40) {   // an extended header
        if (body.size() < 4) return true;
        const uint64_t ext = version == 3 ? uint64_t{BigEndian32(body.data())} + 4 : Synchsafe(body.data());
        if (ext > body.size()) return true;
        pos = static_cast<size_t>(ext);
    }
    while (pos + 10 <= body.size()) {
        const uint8_t* f = body.data() + pos;
        if (f[0] == 0) break;   // padding
        const uint64_t fsize = version == 4 ? Synchsafe(f + 4) : BigEndian32(f + 4);
        if (fsize > body.size() - pos - 10) break;   // a frame past its tag
        const uint8_t format = f[9];
        const uint8_t* data = f + 10;
        size_t dn = static_cast<size_t>(fsize);
        std::vector<uint8_t> plain;
        const bool compressed = version == 3 ? (format & 0xC0) != 0 : (format & 0x0C) != 0;
        if (version == 4 && (format & 0x01)) {   // a data length indicator before the data
            if (dn < 4) dn = 0;
            else data += 4, dn -= 4;
        }
        if (version == 4 && ((format & 0x02) || (flags & 0x80))) {
            plain = Resync(data, dn);
            data = plain.data();
            dn = plain.size();
        }
        char* field = nullptr;
        if (std::memcmp(f, "TIT2", 4) == 0) field = title;
        else if (std::memcmp(f, "TPE1", 4) == 0) field = artist;
        else if (std::memcmp(f, "TALB", 4) == 0) field = album;
        if (field && !compressed) SetField(field, FrameText(data, dn));
        pos += 10 + static_cast<size_t>(fsize);
    }
    return true;
}

void Mp3Tags::ReadV1(const uint8_t* t) {
    // A field holds text up to its first NUL.
    auto field = [](char* out, const uint8_t* b) {
        const char* c = reinterpret_cast<const char*>(b);
        SetField(out, std::string(c, strnlen(c, 30)));
    };
    field(title, t + 3);
    field(artist, t + 33);
    field(album, t + 63);
}

bool Mp3Tags::ReadBytes(const uint8_t* head, size_t n, const uint8_t* tail128, uint64_t size) {
    title[0] = artist[0] = album[0] = 0;
    found = ReadV2(head, n, size);
    if (!found && size >= 129 && tail128 && std::memcmp(tail128, "TAG", 3) == 0) {
        ReadV1(tail128);
        found = true;
    }
    return found;
}

bool Mp3Tags::Read(const std::string& path) {
    title[0] = artist[0] = album[0] = 0;
    found = false;
    plat::File f;
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    const int64_t size = f.size();
    if (size <= 0) return false;
    uint8_t header[10];
    size_t want = 10;
    if (f.read(header, 10) == 10 && std::memcmp(header, "ID3", 3) == 0)
        want = static_cast<size_t>(std::min<uint64_t>(uint64_t{10} + Synchsafe(header + 6), kTagReadMax));
    std::vector<uint8_t> head(std::min<uint64_t>(want, static_cast<uint64_t>(size)));
    f.seek(0, plat::SeekFrom::Begin);
    const int64_t got = f.read(head.data(), head.size());
    uint8_t tail[128];
    bool have_tail = false;
    if (size >= 129 && f.seek(size - 128, plat::SeekFrom::Begin) >= 0) have_tail = f.read(tail, 128) == 128;
    return ReadBytes(head.data(), got > 0 ? static_cast<size_t>(got) : 0, have_tail ? tail : nullptr,
                     static_cast<uint64_t>(size));
}

// ------------------------------------------------------------------ copying

bool CopyAudioFile(const std::string& from, const std::string& to) {
    plat::File in;
    if (!in.open(from, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    const int64_t size = in.size();
    uint8_t header[10];
    if (size < 10 || in.read(header, 10) != 10 || std::memcmp(header, "ID3", 3) != 0) {
        in.close();
        return plat::copy_file(from, to, false);
    }
    const uint64_t skip = 10 + uint64_t{Synchsafe(header + 6)};
    if (skip > static_cast<uint64_t>(size)) {
        plat::trace("mp3", "copy refused: a tag of %llu bytes in a file of %lld", static_cast<unsigned long long>(skip),
                    static_cast<long long>(size));
        return false;
    }
    if (in.seek(static_cast<int64_t>(skip), plat::SeekFrom::Begin) < 0) return false;
    // Written beside the target first and put in its place at the end, so that a failed copy
    // leaves the target as it was.
    const std::string temp = to + ".part";
    plat::File out;
    if (!out.open(temp, plat::kFileWrite, plat::Disposition::CreateAlways)) return false;
    bool ok = true;
    {
        BufferedFile r(&in, 0), w(&out, 1);
        uint8_t b;
        while (ok && r.ReadByte(&b)) ok = w.WriteByte(b);
        ok = w.Close() && ok;
    }
    ok = ok && plat::copy_file(temp, to, false);
    plat::delete_file(temp);
    return ok;
}

}  // namespace speech
