// The OS image update from the card into the flash, the copy of the touch calibration into
// the flash's last block, and the frame-buffer drawing of the update screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battery.h"
#include "board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "osimage.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace device {

namespace {

constexpr const char* kLeftOver = "\\Storage Card\\NK-TL2.BIN";
// The progress bar of the update screen.
constexpr int kBarLeft = 240, kBarRight = 560, kBarTop = 300, kBarBottom = 320, kBarWidth = 320;
// The filled part uses the frame's colour and grows over kBarColour, the empty bar.
constexpr uint32_t kBarColour = 7, kBarFrame = 0;

// Addresses that differ only in bit 0x20000000 give the same offset. An address below FLASH_BASE
// wraps round to a huge number, which the callers' test against FLASH_BYTES refuses.
uint32_t flash_offset(uint32_t address) { return (address & ~0x20000000u) - FLASH_BASE; }

// A missing text becomes an empty one, since show passes it to a %s format.
const char* text(int id) { return ui::TXT[id] ? ui::TXT[id] : ""; }

// The update panel's text: the first line, then the step, then three blank lines.
void show(ui::ProgressBox& panel, const char* first, const char* step) {
    char message[ui::MAX_MENU_MSG + 1];
    // A message that is too long is cut to MAX_MENU_MSG characters.
    snprintf(message, sizeof message, "%s\n%s\n    \n    \n    ", first, step);
    panel.SetMessage(message);
    plat::trace("update", "panel \"%s\" \"%s\"", plat::trace_quoted(first, {.latin1 = true}).c_str(), plat::trace_quoted(step, {.latin1 = true}).c_str());
}

void draw_bar() {
    // Wipes the last fill as well. fill_bar can only add to the bar, so each phase, reading and
    // then programming, starts with this call.
    FbFillRect(kBarTop, kBarLeft, kBarBottom, kBarRight, kBarColour);
    FbFrameRect(kBarTop, kBarLeft, kBarBottom, kBarRight, 2, kBarFrame);
}

// Fills the bar from its left end to the given width (0 to 320).
void fill_bar(int width) {
    // Callers may overshoot: program_image adds rounded steps and relies on this limit.
    width = std::clamp(width, 0, kBarWidth);
    if (width > 0) FbFillRect(kBarTop, kBarLeft, kBarBottom, kBarLeft + width, kBarFrame);
}

// Reads and checks the whole image; the image in out on success (OsImageRead).
bool os_image_read(const char* name, OsImage* out) {
    std::string gz;
    if (!plat::read_file(name, &gz)) {
        plat::trace("update", "cannot read %s", name);
        return false;
    }
    draw_bar();
    const int result = OsImageDecode(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), out,
                                     [](uint64_t done, uint64_t total) {
                                         // The product is made in 64 bits, and a total of 0 is
                                         // taken as 1 to avoid dividing by zero. Half done gives
                                         // 160 of the 320 pixels.
                                         fill_bar(static_cast<int>(done * kBarWidth / std::max<uint64_t>(total, 1)));
                                     });
    if (result != OS_IMAGE_OK) {
        plat::trace("update", "refused %s: %s", name, OsImageResultText(result));
        return false;
    }
    fill_bar(kBarWidth);
    plat::trace("update", "read %s: start 0x%08X length %u, %zu records", name, out->start, out->length,
                out->records.size());
    return true;
}

// Erases and programs the blocks from OS_IMAGE_BASE up to the one that holds the image's end.
bool program_image(const OsImage& image) {
    // Pixels per block, rounded down: an image 40 blocks long moves the bar by 8 each time, one of
    // more than 320 blocks by 0. The full bar drawn after the loop makes up the remainder.
    const int step = static_cast<int>(uint64_t{kBarWidth} * FLASH_BLOCK / std::max<uint32_t>(image.length, 1));
    int bar = 0, blocks = 0;
    bool ok = true;
    // The pin stays high for the whole erase and program run. The loop leaves by break, not
    // return, so the pin is lowered after a failure too.
    GpioPinHigh(14);
    {
        // Held over all blocks, so others that take InterruptLock, such as the codec writes of
        // AudioSetRoute, wait until programming ends.
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        // Whole blocks are written: an end one byte past a block's limit costs one more block.
        // image.data must therefore reach to the end of the last block, not just to image.end.
        for (uint32_t off = 0; off < image.end; off += FLASH_BLOCK) {
            const uint32_t address = OS_IMAGE_BASE + off;
            int r = FlashEraseBlock(address);
            // Programming follows only a successful erase, and the first failure ends the loop
            // with the later blocks untouched.
            if (r == FLASH_RESULT_OK) r = FlashProgram(address, image.data.data() + off, FLASH_BLOCK / 4);
            if (r != FLASH_RESULT_OK) {
                plat::trace("update", "flash block 0x%08X failed: result %d", address, r);
                ok = false;
                break;
            }
            ++blocks;
            bar += step;
            fill_bar(bar);
        }
    }
    GpioPinLow(14);
    fill_bar(kBarWidth);
    plat::trace("update", "programmed %d blocks", blocks);
    return ok;
}

}  // namespace

const char* OsImageFileName() {
    // This board is settled by its flag alone; PlatformType only tells the other two images apart.
    if (frame::bVgxBoard) return "\\Storage Card\\UPDATE\\NK-TLL.GZ";
    return PlatformType() == 1 ? "\\Storage Card\\UPDATE\\NK-TL2.GZ" : "\\Storage Card\\UPDATE\\NK-HS3.GZ";
}

// Lays out a reply that is zero except for the boot loader's date at offset 107, where
// OsUpdateNeeded also reads it for the trace. False when the buffer is too small or the board
// gives no date.
bool BootLoaderReply(uint8_t* reply, size_t n) {
    if (!reply || n < BOOT_REPLY_SIZE) return false;
    const std::string date = plat::board_bootloader_date();
    if (date.empty()) return false;
    memset(reply, 0, n);
    // A long date is cut one byte short of BOOT_REPLY_SIZE, so a zero always ends it.
    memcpy(reply + 107, date.data(), std::min<size_t>(date.size(), BOOT_REPLY_SIZE - 1 - 107));
    return true;
}

// The answer is inverted: 0 means an update is needed, 1 means there is none or it is refused.
int OsUpdateNeeded() {
    if (plat::file_exists(kLeftOver)) plat::delete_file(kLeftOver);
    std::string version_text;
    uint32_t v = 0;
    if (!plat::read_file(OS_VERSION_FILE, &version_text) || !ParseVersionFile(version_text, &v)) {
        plat::trace("update", "no update: no hexadecimal version in %s", OS_VERSION_FILE);
        return 1;
    }
    const uint32_t have = PlatformVersion();
    plat::trace("update", "image version 0x%X platform version 0x%X", v, have);
    // An equal version counts as up to date. This keeps an installed image from being programmed
    // again at each start, once OsImageUpdate has recorded its version.
    if (have >= v) return 1;
    uint8_t reply[BOOT_REPLY_SIZE];
    // Only platform type 1 is held to a boot loader date. If no date can be had, BootLoaderReply
    // fails and the update is allowed.
    if (!frame::bVgxBoard && PlatformType() == 1 && BootLoaderReply(reply, sizeof reply) &&
        BootLoaderTooOld(reply, sizeof reply)) {
        frame::AssertFailed("\"Can't update NK\" && 0", __FILE__, __LINE__);
        plat::trace("update", "no update: boot loader of %.11s", reinterpret_cast<const char*>(reply + 107));
        return 1;
    }
    return 0;
}

void OsImageUpdate() {
    const char* name = OsImageFileName();
    // The image is looked for first, so without one neither the version file nor the left-over
    // file is touched.
    if (!plat::file_exists(name) || OsUpdateNeeded() != 0) return;
    std::string version_text;
    uint32_t version = 0;
    // Read a second time because OsUpdateNeeded returns only its verdict; the number is needed for
    // the registry at the end.
    plat::read_file(OS_VERSION_FILE, &version_text);
    ParseVersionFile(version_text, &version);
    plat::trace("update", "image %s", name);

    ui::ProgressBox panel("", 0, ui::ProgressBox::MODE_MESSAGE);
    show(panel, text(192), text(194));
    // Power is made sure of before the image is read, and so before any block is erased.
    if (!ExternalPowerPresent()) {
        show(panel, text(193), "");
        while (!ExternalPowerPresent()) {
            // A close request ends the wait: the update is left for the next start.
            if (frame::StopFlag || frame::ExitRequested) {
                plat::trace("update", "no update: closed while waiting for the charger");
                return;
            }
            plat::sleep_ms(200);
        }
        show(panel, text(192), text(194));
    }
    OsImage image;
    if (!os_image_read(name, &image)) {
        // Drops whatever a failed decode left before the five seconds of the error message. The
        // flash has not been touched, so the device carries on with its present system.
        image = OsImage{};
        show(panel, text(196), "");
        plat::sleep_ms(5000);
        return;
    }
    plat::sleep_ms(50);
    show(panel, text(192), text(195));
    draw_bar();
    // After a failure there is no restart and the new version is not recorded.
    if (!program_image(image)) return;
    // The new system reports its version from here on; the restart starts it.
    {
        plat::RegKey key;
        // Written before the restart, which ends this program. A failure here is only traced, as
        // the image is already in the flash.
        if (!key.create(plat::RegRoot::LocalMachine, "Platform") || !key.set_dword("Version", version))
            plat::trace("update", "the new version was not recorded");
    }
    plat::trace("update", "done: version 0x%X", version);
    plat::restart_device();
}

void OsUpdateCheck() { OsImageUpdate(); }

// ---------------------------------------------------------------- flash

int FlashEraseBlock(uint32_t address) {
    const uint32_t off = flash_offset(address);
    // An address outside the flash gets the same result as a failed erase.
    if (off >= FLASH_BYTES) return FLASH_RESULT_ERASE;
    return plat::board_flash_erase_block(off) ? FLASH_RESULT_OK : FLASH_RESULT_ERASE;
}

// Counts in words of four bytes and succeeds only when the data reads back equal. The block must
// have been erased before, as both callers do.
int FlashProgram(uint32_t address, const uint8_t* data, uint32_t words) {
    const uint32_t off = flash_offset(address);
    const size_t n = size_t{words} * 4;
    // The length is compared with the room left instead of adding it to off, which could overflow.
    // Eight bytes before the end, 2 words fit and 3 are refused.
    if (!data || off >= FLASH_BYTES || n > FLASH_BYTES - off) return FLASH_RESULT_PROGRAM;
    if (!plat::board_flash_program(off, data, n)) return FLASH_RESULT_PROGRAM;
    std::vector<uint8_t> back(n);
    if (!plat::board_flash_read(off, back.data(), n) || memcmp(back.data(), data, n) != 0) return FLASH_RESULT_VERIFY;
    return FLASH_RESULT_OK;
}

// ---------------------------------------------------------------- the touch calibration

void SaveTouchCalibration() {
    plat::RegKey key;
    // Without the registry key there is nothing to save, and the copy in the flash stays as it is.
    if (!key.open(plat::RegRoot::LocalMachine, "Hardware\\DeviceMap\\Touch")) return;
    std::vector<uint8_t> value;
    std::string s;
    if (key.get_string("CalibrationData", &s)) {
        // A text value is kept as the device keeps it: UTF-16 with its terminator.
        for (unsigned char c : s) value.insert(value.end(), {c, 0});
        // The two zero bytes are the terminator: "AB" becomes 41 00 42 00 00 00, six bytes.
        value.insert(value.end(), {0, 0});
    } else if (!key.get_binary("CalibrationData", &value)) {
        frame::AssertFailed("\"NoCal\" && 0", __FILE__, __LINE__);
        return;
    }
    std::vector<uint8_t> record;
    size_t words = 0;
    // The record is built before the erase, so a value that does not fit leaves the old
    // calibration in the flash.
    if (!BuildCalibrationRecord(value, &record, &words)) {
        frame::AssertFailed("cbData <= 192", __FILE__, __LINE__);
        return;
    }
    GpioPinHigh(14);
    {
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        // The erase must succeed before the record is programmed; each failure has its own
        // assertion, and the pin is lowered in every case.
        if (FlashEraseBlock(CALIBRATION_BLOCK) != FLASH_RESULT_OK)
            frame::AssertFailed("eresult == FLASH_RESULT_OK", __FILE__, __LINE__);
        else if (FlashProgram(CALIBRATION_BLOCK, record.data(), static_cast<uint32_t>(words)) != FLASH_RESULT_OK)
            frame::AssertFailed("result == FLASH_RESULT_OK", __FILE__, __LINE__);
        else
            plat::trace("board", "calibration %zu words", words);
    }
    GpioPinLow(14);
}

// ---------------------------------------------------------------- frame-buffer drawing

void FbPutPixel(int x, int y, uint32_t colour) {
    // Points off the screen are ignored, so callers may draw past the edges.
    if (x < 0 || y < 0 || x >= plat::kScreenWidth || y >= plat::kScreenHeight) return;
    plat::Screen& s = plat::screen();
    auto lk = s.lock();
    s.pixels()[y * plat::kScreenWidth + x] = plat::Screen::from_colorword(colour);
    s.mark_dirty();
}

void FbHLine(int y, int x0, int x1, uint32_t colour) {
    if (x0 > x1) std::swap(x0, x1);
    // Both ends are drawn: 3 to 5 is three pixels. Clipping the range first saves looping over
    // points that FbPutPixel would drop.
    for (int x = std::max(x0, 0); x <= std::min(x1, plat::kScreenWidth - 1); ++x) FbPutPixel(x, y, colour);
}

void FbVLine(int x, int y0, int y1, uint32_t colour) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = std::max(y0, 0); y <= std::min(y1, plat::kScreenHeight - 1); ++y) FbPutPixel(x, y, colour);
}

// Rows come before columns in the parameters, unlike FbPutPixel. Both corners are included, so the
// bar from 240 to 560 is 321 pixels wide. Only the rows are put in order here; FbHLine does it for
// the columns.
void FbFillRect(int y0, int x0, int y1, int x1, uint32_t colour) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = std::max(y0, 0); y <= std::min(y1, plat::kScreenHeight - 1); ++y) FbHLine(y, x0, x1, colour);
}

void FbFrameRect(int y0, int x0, int y1, int x1, int thickness, uint32_t colour) {
    // The frame grows inward: with thickness 2, the bar's horizontal lines lie on rows 300, 301,
    // 319 and 320. This needs y0 <= y1 and x0 <= x1, as swapped corners would make it grow
    // outward.
    for (int i = 0; i < thickness; ++i) {
        FbHLine(y0 + i, x0, x1, colour);
        FbHLine(y1 - i, x0, x1, colour);
        FbVLine(x0 + i, y0, y1, colour);
        FbVLine(x1 - i, y0, y1, colour);
    }
}

}  // namespace device
