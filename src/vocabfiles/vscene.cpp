// Visual scenes: the definition record, the current scene object, the picture and thumbnail
// files, fitting and turning a source picture, and drawing the picture over the key grid
// blended by its transparency.
#include "vscene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/Settings.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicDibImage.h"
#include "image/PicFilter.h"
#include "image/PicJPEGDecoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicOutput.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/icon_pictures.h"
#include "vocab/page.h"

namespace vocabfiles {

// The scene that the overloads without a scene argument work on, and the one that SceneClearUnder
// and ScenePictureMissing use directly. The other functions take the scene as an argument, so a
// change in how they use bitmap, source or rendered affects every scene passed to them and not
// only this one.
VisualScene CurrentScene;

namespace {

// While this is null SceneTell opens a message box that waits for the user; once
// SetSceneNoticeSink has set it, the text goes to the sink instead. Setting null again brings the
// box back.
void (*g_scene_sink)(const char* text) = nullptr;

// Tells the user (or a tool's sink) why a picture was not taken; traced for headless runs.
void SceneTell(const char* text) {
    // The text goes in as an argument and not as the format, because it can hold a file name with
    // a percent sign.
    plat::trace("scene", "%s", text);
    if (g_scene_sink)
        g_scene_sink(text);
    else
        ui::message_box(ui::MB_OK, text);
}

// Built byte by byte, so the record may lie at any alignment and reads the same on any host. Each
// byte is widened to unsigned before its shift, since a top byte of 0x80 or more would otherwise
// shift into the sign bit. FF FF FF FF gives -1.
int32_t SceneGetLE32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of SceneGetLE32, lowest byte first: 300 is stored as 2C 01 00 00.
void ScenePutLE32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A scene name becomes a file name: nothing that could leave the scene folder, name a pattern
// or a second extension.
bool SceneNameUsable(const char* name) {
    // An empty name passes, as does any byte from 128 up; a caller that needs a real name must
    // test for the empty one itself, as SceneSavePicture does. Refusing the dot also rules out
    // "..".
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || std::strchr("\\/:*?\"<>|.", c)) return false;
    }
    return true;
}

// The file name of a device or host path.
const char* SceneBaseName(const char* path) {
    // Points into path and copies nothing, so the result lives only as long as path does. A path
    // that ends in a separator gives an empty text.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// Rows and columns of the key grid of the page on screen.
void SceneGrid(int* rows, int* columns) {
    // The counts are raised to at least 1 below because SceneClampBounds uses rows - 1 and columns
    // - 1 as upper limits, and std::clamp needs a limit that is not below 0.
    vocab::GetGridSize(vocab::pageState.page_locations, rows, columns);
    *rows = std::max(1, *rows);
    *columns = std::max(1, *columns);
}

// Keeps the bounds inside the grid and in order (top above bottom, left before right).
void SceneClampBounds(VisualScene& s, int rows, int columns) {
    // Clamping comes before the swap and keeps both ends in the grid whatever their order: with 4
    // rows, top 5 and bottom 1 become 3 and 1, then 1 and 3.
    s.top = std::clamp(s.top, 0, rows - 1);
    s.bottom = std::clamp(s.bottom, 0, rows - 1);
    s.left = std::clamp(s.left, 0, columns - 1);
    s.right = std::clamp(s.right, 0, columns - 1);
    if (s.top > s.bottom) std::swap(s.top, s.bottom);
    if (s.left > s.right) std::swap(s.left, s.right);
}

std::string ScenePath(const std::string& name, const char* suffix) {
    std::string file = name;
    // Only the file name gets the '~'; the scene's own name keeps its 0xF1 byte. The picture and
    // the thumbnail both come through here, so their names stay a pair.
    if (!file.empty() && static_cast<unsigned char>(file[0]) == 0xF1) file[0] = '~';
    std::string path = std::string(kSceneFolder) + file + suffix;
    // The limit counts the terminator, hence >=. An overlong path is reported and returned as an
    // empty string, which callers must test before they touch a file.
    if (path.size() >= SCENE_PATH_MAX) {
        frame::AssertFailed("strlen(fname) < sizeof(fname)", __FILE__, __LINE__);
        return {};
    }
    return path;
}

// The pixel limit of pictures taken as scenes, by the board's image memory.
void SceneLimit(double* megapixels, int* width, int* height) {
    if (frame::bVgxBoard.load())
        *megapixels = 16.7, *width = 5016, *height = 3344;
    else
        *megapixels = 6.2, *width = 3072, *height = 2048;
}

// The shared decoder held for one decode; recorded in the object meanwhile.
class SceneDecoderHold {
public:
    // The lock is taken here and given back in the destructor, so a decode that throws still
    // releases the decoder the icons also use. The pointer in the scene is valid only during the
    // hold and is cleared before the unlock.
    explicit SceneDecoderHold(VisualScene& s) : scene_(s) { scene_.decoder = vocab::IconDecoderLock(); }
    ~SceneDecoderHold() {
        scene_.decoder = nullptr;
        vocab::IconDecoderUnlock();
    }
    // A copy would unlock the decoder a second time.
    SceneDecoderHold(const SceneDecoderHold&) = delete;
    SceneDecoderHold& operator=(const SceneDecoderHold&) = delete;
    PicDispatchDecoder& decoder() { return *scene_.decoder; }

private:
    VisualScene& scene_;
};

// The largest JPEG reduction (1/2, 1/4, 1/8) that still leaves at least need_w x need_h pixels
// of a picture of width x height, so that the picture is only ever made smaller afterwards.
int SceneJpegScale(int width, int height, int need_w, int need_h) {
    // Tries the strongest reduction first, rounding the reduced sides up. For 4000 x 3000 with 640
    // x 480 needed, 8 gives 500 x 375, too small, and 4 gives 1000 x 750, so the result is 4. A
    // picture already smaller than the need gets 1.
    for (int denom = 8; denom > 1; denom /= 2)
        if ((width + denom - 1) / denom >= need_w && (height + denom - 1) / denom >= need_h) return denom;
    return 1;
}

// Decodes a picture file into a 32-bit picture. A JPEG wanted at no more than need_w x need_h
// (0: at its own size) is decoded only as large as that needs. Throws the library's exceptions.
void SceneDecode(VisualScene& s, const std::string& bytes, PicMemImage& out, int need_w = 0, int need_h = 0) {
    // Held to the end of the function, so reading the size, setting the reduction and decoding all
    // happen under one lock.
    SceneDecoderHold hold(s);
    PicDispatchDecoder& decoder = hold.decoder();
    const auto size = static_cast<uint32_t>(bytes.size());
    int denom = 1;
    // Only a JPEG can be decoded reduced, so the type is sniffed first, from at most 1024 bytes
    // and never beyond the end of a shorter file. Any other type is decoded at full size and left
    // for SceneResize to shrink.
    if (need_w > 0 && need_h > 0 &&
        PicDispatchDecoder::Sniff(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(size, 1024u)) ==
            PicDispatchDecoder::TYPE_JPEG) {
        decoder.AttachMemory(bytes.data(), size);
        const PicImageInfo& info = decoder.GetImageInfo();
        denom = SceneJpegScale(info.GetWidth(), info.GetHeight(), need_w, need_h);
        // The source was attached only to learn the picture's size; it is let go before
        // DecodeMemory is handed the same bytes.
        decoder.ReleaseSource();
    }
    // The decoder is shared with the icons: the reduction ends with this decode.
    struct ScaleReset {
        // Declared after the hold and therefore destroyed before it: the reduction is back at 1
        // while the lock is still held, also when DecodeMemory throws. In the other order an icon
        // could be decoded with this picture's reduction.
        PicJPEGDecoder& jpeg;
        ~ScaleReset() { jpeg.SetScaleDenominator(1); }
    } reset{decoder.GetJpegDecoder()};
    reset.jpeg.SetScaleDenominator(denom);
    PicMemImage decoded;
    decoder.DecodeMemory(bytes.data(), size, decoded, PicPixelFormat());
    // SceneTo565 steps four bytes a pixel, so whatever format the decoder chose is converted here.
    out.CreateCopy(decoded, PicFormat("X8R8G8B8"));
}

// The picture resized to width x height (a copy when it has that size already).
void SceneResize(const PicMemImage& source, int width, int height, PicMemImage& out) {
    // Both ways out leave an X8R8G8B8 picture in out, so callers need not know whether the filter
    // ran. The sides are scaled independently; keeping the proportions is up to the caller's width
    // and height.
    if (source.GetWidth() == width && source.GetHeight() == height) {
        out.CreateCopy(source, PicFormat("X8R8G8B8"));
        return;
    }
    PicResizeFilter filter(width, height);
    PicMemImage resized;
    filter.Apply(source, resized);
    out.CreateCopy(resized, PicFormat("X8R8G8B8"));
}

// A 32-bit picture as a top-down RGB565 bitmap; not valid when it cannot be made.
plat::Bitmap SceneTo565(const PicMemImage& picture) {
    plat::Bitmap bmp = plat::Bitmap::create(picture.GetWidth(), picture.GetHeight(), plat::PixelFormat::Rgb565);
    if (!bmp.valid()) return bmp;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* in = picture.GetLine(y);
        uint8_t* out = bmp.row(y);
        for (int x = 0; x < picture.GetWidth(); ++x, in += 4) {
            // An X8R8G8B8 pixel lies in memory as blue, green, red and an unused byte, so red is
            // in[2]. The packed value is stored low byte first: pure red, 0xF800, becomes 00 F8.
            const uint16_t v = PicPack565(in[2], in[1], in[0]);
            out[2 * x] = static_cast<uint8_t>(v);
            out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return bmp;
}

// Writes a picture as a JPEG file of the scene settings, through a temporary file.
bool SceneWriteJpeg(const PicPixelImage& picture, const std::string& path, bool durable = true) {
    // An empty path is what ScenePath returns for a name that is too long.
    if (path.empty()) return false;
    // kSceneFolder ends in a separator, as names are appended to it directly; the folder itself is
    // looked up and created without it.
    const std::string folder(kSceneFolder, std::strlen(kSceneFolder) - 1);
    if (plat::get_attributes(folder) == plat::kInvalidAttributes && !plat::create_directory(folder)) return false;
    // The buffer is sized by the encoder's own bound for this picture because the sink writes into
    // fixed memory. Only the bytes really written go to the file.
    std::vector<uint8_t> buffer(PicImageEncoder::SinkCapacity(picture));
    PicOutput sink;
    sink.Open("scene", buffer.data(), static_cast<uint32_t>(buffer.size()));
    PicJPEGEncoder encoder;
    encoder.SetQuality(SCENE_JPEG_QUALITY);
    encoder.SetOptimizeCoding(true);
    encoder.SetSmoothing(0);
    encoder.Encode(picture, sink);
    return durable ? plat::write_file_atomic(path, buffer.data(), sink.GetBytesWritten())
                   : plat::write_file_replaceable(path, buffer.data(), sink.GetBytesWritten());
}

void SceneDrawBitmap(plat::DC& target, const plat::Bitmap& bmp, int x, int y, int width, int height) {
    if (bmp.width() == width && bmp.height() == height)
        target.blit(x, y, width, height, bmp, 0, 0);
    else
        target.stretch_blit(x, y, width, height, bmp, 0, 0, bmp.width(), bmp.height());
}

}  // namespace

// ---------------------------------------------------------------- the object

VisualScene::VisualScene() { SceneReset(*this); }
VisualScene::~VisualScene() = default;

// Clears the definition and the bitmap drawn on the grid, but leaves source, rendered and
// source_path; SceneFree lets those go. The rotation does return to none, so a source still held
// is next rendered unturned.
void SceneReset(VisualScene& s) {
    SceneDeleteBitmap(s);
    s.defined = 0;
    s.top = s.left = s.bottom = s.right = 0;
    s.x_offset = s.y_offset = 0;
    s.width = s.height = 0;
    std::fill(std::begin(s.matrix), std::end(s.matrix), 0.0f);
    // Indexes 0, 6, 12, 18 and 24 are the diagonal of a 5 x 5 matrix stored row by row, which
    // makes it the identity.
    for (int i = 0; i < 5; ++i) s.matrix[i * 6] = 1.0f;
    s.name[0] = '\0';
    s.transparency = 0;
    s.blend = 1.0f;
    s.rotation = SCENE_ROTATE_0;
}

void SceneReset() { SceneReset(CurrentScene); }

// An empty bitmap is not valid(), and that is the state in which SceneDrawEx loads the picture
// again.
void SceneDeleteBitmap(VisualScene& s) { s.bitmap = plat::Bitmap(); }

// With reset false the path and the rotation survive, which SceneLoadSource relies on when it
// drops the old pictures just after noting the new path. With reset true the scene also forgets
// which file it came from.
void SceneReleaseImages(VisualScene& s, bool reset) {
    s.source.reset();
    s.rendered.reset();
    if (reset) {
        s.source_path.clear();
        s.rotation = SCENE_ROTATE_0;
    }
}

void SceneFree(VisualScene& s) {
    SceneReleaseImages(s, true);
    SceneDeleteBitmap(s);
}

void SceneFree() { SceneFree(CurrentScene); }

// ---------------------------------------------------------------- the definition record

void ReadSceneDefHeader(VisualScene& s, const uint8_t* h) {
    if (!h) {
        frame::AssertFailed("pSceneDefHdr", __FILE__, __LINE__);
        return;
    }
    // One byte longer than the field in the record and zeroed, so a name that fills the whole
    // field is still terminated.
    char name[SCENE_NAME_LEN + 1] = {};
    int rows = 0, columns = 0;
    SceneGrid(&rows, &columns);
    // The version is a 16-bit value, low byte first. A record of another version gets default
    // bounds and transparency and an empty name, so the scene ends up not defined.
    if ((h[0] | h[1] << 8) != SCENE_DEF_VERSION) {
        s.top = s.bottom = vocab::pageState.page_locations == 1 ? 1 : 0;
        s.left = s.right = 0;
        s.transparency = SCENE_DEFAULT_TRANSPARENCY;
    } else {
        std::memcpy(name, h + 2, SCENE_NAME_LEN);
        if (!SceneNameUsable(name)) {
            plat::trace("scene", "refused name \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
            name[0] = '\0';
        }
        // Offsets 12 to 28 hold top, left, bottom, right and transparency, four bytes each;
        // WriteSceneDefHeader must keep the same order.
        s.top = SceneGetLE32(h + 12);
        s.left = SceneGetLE32(h + 16);
        s.bottom = SceneGetLE32(h + 20);
        s.right = SceneGetLE32(h + 24);
        // A damaged record's transparency is held to the range instead of reported.
        s.transparency = std::clamp(SceneGetLE32(h + 28), 0, 100);
    }
    // The bounds are cut to the grid of the page current at this moment, so page_locations must be
    // set before the record is read. The cut bounds are also what WriteSceneDefHeader stores
    // later.
    SceneClampBounds(s, rows, columns);
    // The blend is the opaque share: transparency 25 gives about 0.75. It is derived from the
    // clamped value, so it stays between 0 and 1.
    s.blend = static_cast<float>(100 - s.transparency) * 0.01f;
    // Another picture: the bitmap held is not its.
    if (std::strcmp(name, s.name) != 0) SceneDeleteBitmap(s);
    std::memcpy(s.name, name, sizeof s.name);
    s.defined = s.name[0] != '\0';
}

void ReadSceneDefHeader(const uint8_t* header) { ReadSceneDefHeader(CurrentScene, header); }

void WriteSceneDefHeader(const VisualScene& s, uint8_t* h) {
    if (!h) {
        frame::AssertFailed("pSceneDef", __FILE__, __LINE__);
        return;
    }
    // Everything after the version is zeroed first, so a short name leaves no old bytes behind it
    // in the field. The buffer must hold SCENE_DEF_SIZE bytes.
    std::memset(h + 2, 0, SCENE_DEF_SIZE - 2);
    h[0] = SCENE_DEF_VERSION;
    h[1] = 0;
    // The length is bounded because a name may fill the field; it is then stored without a
    // terminator, which ReadSceneDefHeader supplies.
    std::memcpy(h + 2, s.name, strnlen(s.name, SCENE_NAME_LEN));
    ScenePutLE32(h + 12, s.top);
    ScenePutLE32(h + 16, s.left);
    ScenePutLE32(h + 20, s.bottom);
    ScenePutLE32(h + 24, s.right);
    ScenePutLE32(h + 28, s.transparency);
}

void SetSceneTransparency(VisualScene& s, int t) {
    if (t < 0 || t > 100) {
        frame::AssertFailed("iTransparency >= 0 && iTransparency <= 100", __FILE__, __LINE__);
        t = std::clamp(t, 0, 100);
    }
    // Transparency and blend describe one setting and must change together. An out-of-range value
    // is reported, then clamped and still applied.
    s.transparency = t;
    s.blend = static_cast<float>(100 - t) * 0.01f;
}

bool SceneCoversKey(const VisualScene& s, int key) {
    if (!s.defined || key < 0) return false;
    // A key carries its row in bits 4 to 7 and its column in bits 0 to 3: 0x23 is row 2, column 3.
    // The bounds are inclusive, so a scene on one key has top equal to bottom and left equal to
    // right.
    const int row = (key >> 4) & 15, column = key & 15;
    return row >= s.top && row <= s.bottom && column >= s.left && column <= s.right;
}

bool SceneCoversKey(int key) { return SceneCoversKey(CurrentScene, key); }

void SceneRotate(VisualScene& s, int turn) {
    if (turn < SCENE_ROTATE_90 || turn > SCENE_ROTATE_0) {
        frame::AssertFailed("angleType >= IMG_ROTATE_90 && angleType <= IMG_ROTATE_0", __FILE__, __LINE__);
        return;
    }
    if (turn == SCENE_ROTATE_0) return;
    // The codes count quarter turns from SCENE_ROTATE_90 = 0 up to SCENE_ROTATE_0 = 3, one less
    // than the turns made, hence the + 1. From none, a 90 turn gives (3 + 0 + 1) % 4 = 0, which is
    // 90; another gives 1, which is 180. Only the code changes here; the pixels are turned by the
    // next SceneLoadSource.
    s.rotation = (s.rotation + turn + 1) % 4;
}

bool SceneIsRotated(const VisualScene& s) { return s.rotation >= SCENE_ROTATE_90 && s.rotation <= SCENE_ROTATE_270; }

// ---------------------------------------------------------------- files

std::string ScenePicturePath(const std::string& name) { return ScenePath(name, ".ZYN"); }
std::string SceneThumbnailPath(const std::string& name) { return ScenePath(name, ".THB"); }

bool SceneFileExists(const std::string& name) {
    const std::string path = ScenePicturePath(name);
    if (path.empty()) return false;
    const uint32_t a = plat::get_attributes(path);
    // A folder that happens to bear the picture's name does not count as the picture.
    return a != plat::kInvalidAttributes && !(a & plat::kAttrDirectory);
}

int SceneDeleteFiles(const char* name) {
    if (!name) return 0;
    // Tested before SceneNameUsable, which refuses an asterisk. The 1 returned for it means that
    // the folder was gone through, not that each file could be deleted.
    if (std::strcmp(name, "*") == 0) {
        const std::vector<plat::FindEntry> entries = plat::find_files(std::string(kSceneFolder) + "*.*");
        // An empty folder still counts as success; only a folder that does not exist gives 0.
        if (entries.empty() && plat::file_last_error() == plat::FileError::PathNotFound) return 0;
        for (const plat::FindEntry& e : entries)
            if (!e.is_directory() && !e.name.empty() && e.name[0] != '.' && e.exact_name)
                plat::delete_file(kSceneFolder + e.name);
        plat::trace("scene", "deleted every scene file");
        return 1;
    }
    if (!SceneNameUsable(name)) return 0;
    const std::string thumb = SceneThumbnailPath(name), picture = ScenePicturePath(name);
    if (thumb.empty() || picture.empty()) return 0;
    // The thumbnail goes first and its result is ignored, since it may never have been made. The
    // value returned speaks for the picture alone.
    plat::delete_file(thumb);
    if (!plat::file_exists(picture)) return 0;
    const bool gone = plat::delete_file(picture);
    plat::trace("scene", "deleted \"%s\": %s", plat::trace_quoted(name, {.latin1 = true}).c_str(), gone ? "yes" : "no");
    return gone ? 1 : 0;
}

// ---------------------------------------------------------------- loading and drawing

namespace {

// The picture file's bytes (read from path, which the traces name) as the held bitmap at
// width x height (-1: the default size).
int SceneLoadBytes(VisualScene& s, const std::string& path, const std::string& bytes, int width, int height) {
    // The old bitmap is dropped before anything can fail, and the size is set to -1 until the new
    // one is complete. A failed load therefore never leaves the previous picture to be drawn as
    // this one.
    SceneDeleteBitmap(s);
    // A -1 in either side replaces both, so a caller cannot fix one side and default the other.
    if (width == -1 || height == -1) width = SCENE_DEFAULT_WIDTH, height = SCENE_DEFAULT_HEIGHT;
    s.width = s.height = -1;
    if (path.empty() || width < 1 || height < 1 || width > plat::kMaxBitmapSide || height > plat::kMaxBitmapSide)
        return 0;
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return 0;
    try {
        PicMemImage decoded, sized;
        // The decode stops at the smallest reduction that covers the wanted size, and the resize
        // then brings it to exactly width x height.
        SceneDecode(s, bytes, decoded, width, height);
        SceneResize(decoded, width, height, sized);
        s.bitmap = SceneTo565(sized);
    } catch (const PicTextException& e) {
        plat::trace("scene", "cannot read %s: %s", plat::latin1_to_utf8(path).c_str(), e.GetMessage());
        return 0;
    } catch (const std::bad_alloc&) {
        plat::trace("scene", "cannot read %s: out of memory", plat::latin1_to_utf8(path).c_str());
        return 0;
    }
    if (!s.bitmap.valid()) return 0;
    s.width = width;
    s.height = height;
    return 1;
}

}  // namespace

int SceneLoadFile(VisualScene& s, const std::string& path, int width, int height) {
    std::string bytes;
    if (path.empty() || !plat::file_exists(path) || !plat::read_file(path, &bytes)) bytes.clear();
    // A file that is missing or unreadable is passed on as no bytes, so that SceneLoadBytes still
    // clears the old bitmap and fails in its usual way.
    return SceneLoadBytes(s, path, bytes, width, height);
}

// Returns 1 only when something was drawn. With a name, that picture is loaded afresh and its
// bitmap stays in s while s.name is unchanged; without one, the bitmap held is used and loaded
// only if there is none.
int SceneDrawEx(VisualScene& s, int x, int y, int width, int height, const char* name, plat::DC* target) {
    const char* shown = name ? name : s.name;
    if (frame::Globals.NoSequicon && SceneOnNoSequenceList(shown)) return 0;
    if (width < 1 || height < 1) return 0;
    if (name) {
        SceneDeleteBitmap(s);
        if (!SceneNameUsable(name) || !SceneLoadFile(s, ScenePicturePath(name), width, height)) return 0;
    } else if (!s.bitmap.valid() && s.name[0]) {
        SceneLoadFile(s, ScenePicturePath(s.name), width, height);
    }
    // A blended picture is drawn pixel for pixel: at another size it is loaded again.
    if (s.transparency > 0 && s.bitmap.valid() && (s.bitmap.width() != width || s.bitmap.height() != height))
        SceneLoadFile(s, ScenePicturePath(shown), width, height);
    if (!s.bitmap.valid()) return 0;
    {
        ui::ScreenDC guard;
        plat::DC& dc = guard.target(target);
        if (s.transparency > 0) {
            // Turns the percentage into the scene's own weight out of 255: transparency 0 would
            // give 255, 40 gives 255 - 102 = 153, and 100 gives 0, which leaves only the
            // background.
            const int alpha = 255 - s.transparency * 255 / 100;
            plat::Bitmap mix = plat::Bitmap::create(width, height, plat::PixelFormat::Rgb565);
            if (!mix.valid()) return 0;
            plat::DC mix_dc(mix);
            // The background is copied from the target first, the scene is blended into that copy,
            // and the result goes back in one blit. Whatever the target shows at this moment is
            // what shines through.
            mix_dc.blit(0, 0, width, height, dc, x, y);
            // Rows are padded to 4 bytes: the blend goes row by row.
            for (int row = 0; row < height; ++row)
                PicDibImage::Blend565(reinterpret_cast<uint16_t*>(mix.row(row)),
                                      reinterpret_cast<const uint16_t*>(s.bitmap.row(row)), width, 1, alpha);
            dc.blit(x, y, width, height, mix, 0, 0);
        } else {
            SceneDrawBitmap(dc, s.bitmap, x, y, width, height);
        }
        // Drawing on the screen itself has to be reported as a changed area; a caller that passes
        // its own target looks after that.
        if (!target) ui::ScreenAreaChanged(guard, x, y, width, height);
    }
    plat::trace("scene", "draw \"%s\" %d,%d %dx%d transparency %d", plat::trace_quoted(shown, {.latin1 = true}).c_str(), x, y, width,
                height, s.transparency);
    return 1;
}

int SceneDraw(VisualScene& s, int x, int y, int width, int height) {
    return SceneDrawEx(s, x, y, width, height, nullptr, nullptr);
}

namespace {
// The screen rectangle of the covered keys on the page's grid (bounds held in the grid first);
// false without a layout.
bool SceneGridRect(VisualScene& s, int* x, int* y, int* width, int* height) {
    const int layout = vocab::pageState.page_locations;
    // The layout indexes the key pitch tables, so it has to be checked before they are read.
    if (layout <= 0 || layout >= ui::KEYTYPES) return false;
    int rows = 0, columns = 0;
    SceneGrid(&rows, &columns);
    SceneClampBounds(s, rows, columns);
    // The sums below leave the last pixel of the pitch free. With a pitch of 100 and columns 1 to
    // 2, x is 105 and the width 300 + 4 - 105 = 199, one less than two pitches; the height works
    // the same way from 146.
    const int kw = ui::KeyPitchWidth[layout], kh = ui::KeyPitchHeight[layout];
    *x = kw * s.left + 5;
    *y = kh * s.top + 146;
    *width = (s.right + 1) * kw + 4 - *x;
    *height = (s.bottom + 1) * kh + 145 - *y;
    return true;
}
}  // namespace

// Draws as well as computes, and returns what SceneDrawEx returns. The bounds in s may be changed
// on the way, since SceneGridRect clamps them to the present grid.
int SceneComputeRect(VisualScene& s, plat::DC* target) {
    if (vocab::pageState.page_locations == 0) {
        frame::AssertFailed("page_locations", __FILE__, __LINE__);
        return 0;
    }
    int x = 0, y = 0, width = 0, height = 0;
    if (!SceneGridRect(s, &x, &y, &width, &height)) return 0;
    return SceneDrawEx(s, x, y, width, height, nullptr, target);
}

// To be called before a transparent scene is drawn again: the blend starts from what is on the
// target, so without a fresh grid colour each redraw would mix with the previous one and the
// picture would grow denser. An opaque scene covers everything and needs no clearing.
void SceneClearUnder(plat::DC* target) {
    VisualScene& s = CurrentScene;
    int x = 0, y = 0, width = 0, height = 0;
    if (!s.defined || s.transparency <= 0 || !SceneGridRect(s, &x, &y, &width, &height) || width < 1 || height < 1)
        return;
    ui::FillRectColor(x, y, x + width - 1, y + height - 1, ui::GRID_COLOR, target);
}

int SceneComputeRect(plat::DC* target) { return SceneComputeRect(CurrentScene, target); }

// Only defined is cleared, which makes SceneCoversKey false for each key and SceneClearUnder do
// nothing. The name and the bounds stay until a record is read or the scene is reset.
void ScenePictureMissing() {
    plat::trace("scene", "not shown \"%s\"", plat::trace_quoted(CurrentScene.name, {.latin1 = true}).c_str());
    CurrentScene.defined = 0;
}

namespace {

// A thumbnail cut short (written while the power failed) would decode with a grey end; only
// one that ends with the JPEG end marker is used, any other is made again.
bool SceneThumbnailWhole(const std::string& bytes) {
    return bytes.size() >= 4 && static_cast<uint8_t>(bytes[bytes.size() - 2]) == 0xFF &&
           static_cast<uint8_t>(bytes.back()) == 0xD9;
}

}  // namespace

int SceneLoadPicture(VisualScene& s, int x, int y, const char* name, plat::DC* target) {
    if (!name || !SceneNameUsable(name)) return 0;
    const std::string thumb = SceneThumbnailPath(name);
    std::string held;
    // Each test runs only if the one before it passed: the thumbnail is read, seen to be whole,
    // then decoded. If any fails, a new one is made from the picture, written, and loaded back
    // from its file.
    if (!plat::read_file(thumb, &held) || !SceneThumbnailWhole(held) ||
        !SceneLoadBytes(s, thumb, held, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT)) {
        std::string bytes;
        const std::string picture = ScenePicturePath(name);
        if (picture.empty() || !plat::file_exists(picture)) return 0;
        // A picture prepared by SceneLoadSource but not yet saved is lost here and must be loaded
        // again before SceneSavePicture can store it.
        s.rendered.reset();
        try {
            if (!plat::read_file(picture, &bytes) || bytes.empty() || bytes.size() > 0xFFFFFFFFu) return 0;
            PicMemImage decoded, small;
            SceneDecode(s, bytes, decoded, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT);
            SceneResize(decoded, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT, small);
            // A thumbnail is made again whenever it cannot be read, so it need not wait for the disk.
            if (SceneWriteJpeg(small, thumb, false))
                plat::trace("scene", "thumbnail made \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
        } catch (const PicTextException& e) {
            plat::trace("scene", "no thumbnail of \"%s\": %s", plat::trace_quoted(name, {.latin1 = true}).c_str(), e.GetMessage());
        } catch (const std::bad_alloc&) {
            plat::trace("scene", "no thumbnail of \"%s\": out of memory", plat::trace_quoted(name, {.latin1 = true}).c_str());
        }
        SceneLoadFile(s, thumb, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT);
    }
    if (s.bitmap.valid()) {
        {
            ui::ScreenDC guard;
            SceneDrawBitmap(guard.target(target), s.bitmap, x, y, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT);
            if (!target) ui::ScreenAreaChanged(guard, x, y, SCENE_THUMB_WIDTH, SCENE_THUMB_HEIGHT);
        }
        // This bitmap has thumbnail size and may belong to another name than s.name; if kept,
        // SceneDrawEx would take it for the scene's own picture.
        SceneDeleteBitmap(s);
    }
    return 0;
}

// ---------------------------------------------------------------- source pictures

void SceneFitSize(int sw, int sh, bool keep_aspect, int rotation, int* width, int* height) {
    // The size returned is the one before turning, so for a quarter turn the box is swapped and
    // the turned picture fits the real box.
    int bw = SCENE_BOX_WIDTH, bh = SCENE_BOX_HEIGHT;
    if (rotation == SCENE_ROTATE_90 || rotation == SCENE_ROTATE_270) std::swap(bw, bh);
    int w = bw, h = bh;
    if (keep_aspect && sw > 0 && sh > 0) {
        double scale = 1.0;
        // Larger pictures shrink and those smaller on both sides grow; one that touches the box on
        // one side and fits on the other keeps scale 1. In a box of 800 x 400, 1600 x 400 takes
        // min(0.5, 1) and 400 x 100 takes min(2, 4), and both become 800 x 200.
        if (sw > bw || sh > bh || (sw < bw && sh < bh))
            scale = std::min(static_cast<double>(bw) / sw, static_cast<double>(bh) / sh);
        w = static_cast<int>(sw * scale);
        h = static_cast<int>(sh * scale);
    }
    // A thin picture must not vanish to no pixels on its short side.
    *width = std::max(1, w);
    *height = std::max(1, h);
}

int SceneLoadSource(VisualScene& s, const std::string& path, bool keep_aspect) {
    char text[600];
    std::string bytes;
    if (path.empty() || !plat::file_exists(path) || !plat::read_file(path, &bytes) || bytes.empty() ||
        bytes.size() > 0xFFFFFFFFu) {
        // The prompt text is itself the format and must hold exactly one string placeholder; the
        // megapixel prompt below takes a double and two ints. A long file name is cut at the
        // buffer's end.
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_SCENE_FILE),
                      SceneBaseName(path.c_str()));
        SceneTell(text);
        return 0;
    }
    try {
        // The same file with its source still held skips the measuring and the limit, so a new
        // rotation or fit only repeats the steps from SceneFitSize on.
        if (path != s.source_path || !s.source) {
            s.source_path = path;
            SceneReleaseImages(s, false);
            bool over = false;
            {
                // The inner block ends this hold before SceneDecode takes its own, and before a
                // message about the limit can wait for the user while the icons need the decoder.
                SceneDecoderHold hold(s);
                hold.decoder().AttachMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
                const PicImageInfo& info = hold.decoder().GetImageInfo();
                s.source_width = info.GetWidth();
                s.source_height = info.GetHeight();
                double mp;
                int lw, lh;
                SceneLimit(&mp, &lw, &lh);
                // The area is compared, not the sides: 6000 x 1000 passes a limit of 3072 x 2048,
                // being 6,000,000 against 6,291,456 pixels. The product is taken in 64 bits so
                // that huge sides cannot overflow it.
                over = int64_t{info.GetWidth()} * info.GetHeight() > int64_t{lw} * lh;
                hold.decoder().ReleaseSource();
                if (over) {
                    std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_MEGAPIXEL_LIMIT), mp, lw, lh);
                }
            }
            if (over) {
                SceneTell(text);
                SceneReleaseImages(s, false);
                s.source_path.clear();
                return 0;
            }
        }
        // The fitted size comes from the picture's own size; the held source may be a reduced
        // decode, made again larger when another rotation or fit needs more of it.
        int w = 0, h = 0;
        SceneFitSize(s.source_width, s.source_height, keep_aspect, s.rotation, &w, &h);
        // The need is capped at the picture's own size because no decode can give more. Without
        // the cap, a small picture that is enlarged to the box would be decoded again on each
        // call.
        if (!s.source || s.source->GetWidth() < std::min(w, s.source_width) ||
            s.source->GetHeight() < std::min(h, s.source_height)) {
            s.source.reset();
            auto source = std::make_unique<PicMemImage>();
            SceneDecode(s, bytes, *source, w, h);
            s.source = std::move(source);
        }
        s.x_offset = s.y_offset = 0;
        // Resizing and turning work on a new picture and leave the source upright, so repeated
        // turns start from the same pixels and lose no quality.
        auto rendered = std::make_unique<PicMemImage>();
        SceneResize(*s.source, w, h, *rendered);
        // SCENE_ROTATE_0 is the highest code, so anything below it is a real turn. The turn comes
        // after the resize, and for a quarter turn w and h are swapped to describe the picture as
        // it now lies.
        if (s.rotation < SCENE_ROTATE_0) {
            PicRotateFilter turn(s.rotation);
            turn.ApplyInPlace(*rendered);
        }
        if (s.rotation == SCENE_ROTATE_90 || s.rotation == SCENE_ROTATE_270) std::swap(w, h);
        s.rendered = std::move(rendered);
        s.width = w;
        s.height = h;
        return 1;
    } catch (const PicTextException& e) {
        plat::trace("scene", "cannot read %s: %s", plat::latin1_to_utf8(path).c_str(), e.GetMessage());
    } catch (const std::bad_alloc&) {
        plat::trace("scene", "cannot read %s: out of memory", plat::latin1_to_utf8(path).c_str());
    }
    // Reached after an exception. Forgetting the path as well as the pictures makes the next call
    // with the same file measure and check it from the start.
    SceneReleaseImages(s, false);
    s.source_path.clear();
    std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_SCENE_FILE), SceneBaseName(path.c_str()));
    SceneTell(text);
    return 0;
}

int SceneSavePicture(VisualScene& s, const char* name) {
    if (!s.rendered || !name || !*name || !SceneNameUsable(name)) return 0;
    // The source is no longer needed once the rendered picture is to be stored; a later
    // SceneLoadSource of the same file finds none and decodes it again. The rendered picture
    // stays, so a failed write can be tried once more.
    s.source.reset();
    const std::string path = ScenePicturePath(name);
    if (path.empty()) return 0;
    try {
        if (!SceneWriteJpeg(*s.rendered, path)) {
            plat::trace("scene", "cannot write %s", plat::latin1_to_utf8(path).c_str());
            return 0;
        }
    } catch (const PicTextException& e) {
        plat::trace("scene", "cannot write %s: %s", plat::latin1_to_utf8(path).c_str(), e.GetMessage());
        return 0;
    }
    // A thumbnail left from an earlier picture of the name is made again from this one.
    plat::delete_file(SceneThumbnailPath(name));
    plat::trace("scene", "saved \"%s\" %dx%d", plat::trace_quoted(name, {.latin1 = true}).c_str(), s.rendered->GetWidth(),
                s.rendered->GetHeight());
    return 1;
}

void SceneDrawPreview(VisualScene& s, int x, int y, int width, int height, plat::DC* target) {
    if (!s.rendered || width < 1 || height < 1) return;
    // The bitmap is made anew for each call and s.bitmap is not touched, so a preview does not
    // disturb the scene shown on the grid. The picture is stretched to the given size; s.width and
    // s.height from SceneLoadSource give its true proportions.
    const plat::Bitmap bmp = SceneTo565(*s.rendered);
    if (!bmp.valid()) return;
    ui::ScreenDC guard;
    SceneDrawBitmap(guard.target(target), bmp, x, y, width, height);
    if (!target) ui::ScreenAreaChanged(guard, x, y, width, height);
}

void SetSceneNoticeSink(void (*sink)(const char* text)) { g_scene_sink = sink; }

void SceneNotify(const char* text) { SceneTell(text); }

}  // namespace vocabfiles
