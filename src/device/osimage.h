// The data the bring-up reads from the card, as pure functions over bytes (the board tool and
// the fuzz targets use them too): the FPGA bitstream, the gzip-compressed OS image in the
// BIN record format, the version file, the boot loader's build date and the touch
// calibration record kept in the last flash block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace device {

// ---- The FPGA bitstream

// Splits a bitstream file: the header up to its first 0xFF byte is dropped; that byte and
// what follows are the configuration data (none when there is no 0xFF). header_field gets
// the header's bytes after the 46th, at most 11.
struct Bitstream {
    bool has_data = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t header_field[11] = {};
    size_t header_field_len = 0;
};
Bitstream BitstreamSplit(const uint8_t* file, size_t n);

// ---- Flash layout

constexpr uint32_t FLASH_BASE = 0x90000000;
constexpr uint32_t FLASH_BYTES = 32u << 20;
constexpr uint32_t FLASH_BLOCK = 256u << 10;
// The system image begins at the second block; the first holds the boot loader.
constexpr uint32_t OS_IMAGE_BASE = 0x90040000;
// The last block holds the touch calibration.
constexpr uint32_t CALIBRATION_BLOCK = 0x91FC0000;

// ---- The OS image

struct OsImageRecord {
    uint32_t address = 0, length = 0, checksum = 0;
};

// A decoded image: the data as it lies in flash from OS_IMAGE_BASE (bytes no record fills
// are 0), in whole flash blocks, and the end of the image as an offset from OS_IMAGE_BASE.
struct OsImage {
    uint32_t start = 0, length = 0;
    std::vector<OsImageRecord> records;
    std::vector<uint8_t> data;
    uint32_t end = 0;
};

enum OsImageResult {
    OS_IMAGE_OK = 0,
    OS_IMAGE_GZIP,        // not a gzip stream, or a damaged one
    OS_IMAGE_SIGNATURE,   // the first line is not "B000FF"
    OS_IMAGE_RANGE,       // the image does not fit the flash after the boot block
    OS_IMAGE_RECORD,      // a record outside the image's stated range
    OS_IMAGE_CHECKSUM,    // a record's bytes do not add up to its checksum
    OS_IMAGE_TRUNCATED,   // the stream ends inside a record or before the end record
    OS_IMAGE_MEMORY,      // no memory for the image
};
const char* OsImageResultText(int result);

// Decodes a gzip-compressed image: the signature "B000FF\n", the image start and length, then
// records (load address, length, checksum: the byte sum of the data) up to the record with
// load address 0. Every record must lie inside [start, start + length), and the image inside
// the flash after the boot block; nothing is written outside the image's buffer. progress
// (when given) gets the record bytes read so far after each record. On failure out holds no
// data.
int OsImageDecode(const uint8_t* gz, size_t n, OsImage* out,
                  const std::function<void(uint64_t done, uint64_t total)>& progress = {});

// The version file's number: its first three characters read as hexadecimal ("0A3" is 163).
// False when it does not begin with a hexadecimal digit.
bool ParseVersionFile(const std::string& text, uint32_t* version);

// The boot loader's reply (132 bytes) holds its build date as "Mmm dd yyyy" at byte 107.
constexpr size_t BOOT_REPLY_SIZE = 132;
// January to June -1, July 0, August to December 1, anything else -1.
int MonthClass(const char* month3);
// True when a boot loader of this build date cannot take a new image: a year before 2005
// with a month of January to June or none, or July with a day before 16.
bool BootLoaderTooOld(const uint8_t* reply, size_t n);

// The platform's registry values the bring-up supplies when the registry lacks them (a fresh
// device root): the name of the main board's platform and its system version.
inline constexpr const char* PLATFORM_DEFAULT_NAME = "TL2t";
constexpr uint32_t PLATFORM_DEFAULT_VERSION = 0xA2;

// ---- The touch calibration record

constexpr size_t CAL_RECORD_SIZE = 200, CAL_VALUE_MAX = 192;
// The record: "Cal" in UTF-16 with its terminator, the value's bytes, 0xFF to 200 bytes; and
// the 32-bit words to program, (length + 11) / 4. False when the value is longer than 192.
bool BuildCalibrationRecord(const std::vector<uint8_t>& value, std::vector<uint8_t>* record, size_t* words);

}  // namespace device
