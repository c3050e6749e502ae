// Fuzz target over the music player's file readers. The first byte of an input chooses the use
// (its value modulo 3), the rest is the file:
//   0 the tag reader, on the bytes and on the file: every field must end within its 30 bytes;
//   1 the ".m3u" loader: every item's path and title must fit their fields and hold no line
//     break; the list, saved as an extended playlist and loaded again, gives the same items;
//   2 the copy without a leading ID3v2 tag: a copy holds the bytes after the tag exactly, a
//     refused copy writes nothing.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "platform/files.h"
#include "speech/mp3list.h"
#include "../scratch_root.h"

namespace {

void Mp3ListSetup() {
    static bool done = false;
    if (done) return;
    done = true;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("mp3list", {"\\music"});
}

void FieldEnds(const char* field) {
    if (strnlen(field, speech::MP3_TAG_FIELD) >= speech::MP3_TAG_FIELD) abort();
}

void CheckTags(const speech::Mp3Tags& t) {
    FieldEnds(t.title);
    FieldEnds(t.artist);
    FieldEnds(t.album);
}

bool LineSafe(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

std::vector<speech::Mp3Item> Items() {
    std::vector<speech::Mp3Item> out;
    speech::Mp3Item it;
    for (int i = 0; speech::g_Mp3Playlist.Item(i, &it); ++i) out.push_back(it);
    return out;
}

void Playlist(const std::string& text) {
    if (!plat::write_file_atomic("\\music\\in.m3u", text)) abort();
    speech::Mp3Playlist& list = speech::g_Mp3Playlist;
    if (!list.Load("\\music\\in.m3u")) abort();
    const std::vector<speech::Mp3Item> loaded = Items();
    for (const speech::Mp3Item& it : loaded) {
        if (it.path.empty() || it.path.size() >= speech::MP3_PATH_LEN || it.title.size() >= speech::MP3_TITLE_LEN) abort();
        if (!LineSafe(it.path) || !LineSafe(it.title)) abort();
    }
    if (loaded.empty()) return;
    // Saved and loaded again: the same items.
    list.SetNames("\\music", "\\music\\out.m3u", false);
    list.SetCurrent(list.Count() - 1);
    const speech::Mp3Item last = loaded.back();
    list.RemoveCurrent();
    if (!list.AddAtEnd(last.path, last.title)) abort();
    if (!list.Save()) abort();
    if (!list.Load("\\music\\out.m3u")) abort();
    const std::vector<speech::Mp3Item> again = Items();
    if (again.size() != loaded.size()) abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].path != loaded[i].path || again[i].title != loaded[i].title) abort();
    list.Clear(1);
}

void Copy(const std::string& bytes) {
    plat::delete_file("\\music\\out.mp3");
    if (!plat::write_file_atomic("\\music\\in.mp3", bytes)) abort();
    const bool ok = speech::CopyAudioFile("\\music\\in.mp3", "\\music\\out.mp3");
    std::string expected = bytes;
    if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + 6;
        const size_t tag = 10 + ((b[0] & 0x7Fu) << 21 | (b[1] & 0x7Fu) << 14 | (b[2] & 0x7Fu) << 7 | (b[3] & 0x7Fu));
        if (tag > bytes.size()) {
            if (ok || plat::file_exists("\\music\\out.mp3")) abort();   // refused, nothing written
            return;
        }
        expected = bytes.substr(tag);
    }
    if (!ok) abort();
    std::string copied;
    if (!plat::read_file("\\music\\out.mp3", &copied) || copied != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    Mp3ListSetup();
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            speech::Mp3Tags t;
            const auto* p = reinterpret_cast<const uint8_t*>(rest.data());
            const uint8_t* tail = rest.size() >= 128 ? p + rest.size() - 128 : nullptr;
            t.ReadBytes(p, rest.size(), tail, rest.size());
            CheckTags(t);
            // The same file as the reader sees it, and as a longer file of which only the start is at hand.
            t.ReadBytes(p, rest.size(), tail, uint64_t{rest.size()} * 4 + 1000);
            CheckTags(t);
            if (!plat::write_file_atomic("\\music\\tagged.mp3", rest)) abort();
            t.Read("\\music\\tagged.mp3");
            CheckTags(t);
            break;
        }
        case 1:
            Playlist(rest);
            break;
        default:
            Copy(rest);
            break;
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
