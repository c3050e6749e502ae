// The device's registry, kept in the text file ROOT/registry.txt of the device root.
//
// The file holds one section per key and one line per value:
//
//   # comment
//   [HKEY_LOCAL_MACHINE\Drivers\HID\ClientDrivers\Mouse]
//   "SendTo"=dword:0x00000001
//   "Name"=string:"text with \"quotes\", \\ and \x0A"
//   "CalibrationData"=binary:01 02 FF
//
// Names and string data are UTF-8 in the file (Latin-1 inside the program); in quoted text
// \\ \" \n \r \t and \xHH (a Latin-1 character) are escapes. A value name may also stand
// unquoted before the '='. Every key, parents included, has its own section.
//
// Key paths and value names are looked up case-insensitively and keep the case they were
// created with. Every change is saved at once (written to a temporary file and renamed
// into place) and recorded in the trace:
//   registry set HKLM\Drivers\HID\ClientDrivers\Mouse SendTo dword 0x00000001
//   registry set HKLM\Some\Key Name string "text"
//   registry set HKLM\Some\Key Data binary 01 02 FF
//   registry create HKLM\Some\Key
//   registry delete HKLM\Some\Key Name      (a value)
//   registry delete HKLM\Some\Key           (a key with its subkeys)
// (the default value, whose name is empty, shows as @). A change that cannot be saved is
// undone and reported as a failure.
//
// A damaged file loses only its bad lines: each is skipped with a message on stderr, and
// the first save afterwards keeps the damaged original as ROOT/registry.txt.bad.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class RegRoot { LocalMachine, CurrentUser };

enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
    std::string name;           // Latin-1
    RegType type = RegType::Dword;
    uint32_t dword = 0;         // Dword values
    std::string data;           // String values: Latin-1 text; Binary values: the bytes
};

// (Re)reads ROOT/registry.txt of the current device root; a missing file gives an empty
// registry. Called after set_device_root(); every registry operation also loads the file
// by itself when it was not loaded for the current device root yet. False only when the
// file exists but cannot be read.
bool registry_load();

// True when the key exists (the root keys always do).
bool reg_key_exists(RegRoot root, const std::string& path);
// Deletes a key with all its subkeys and values. False when it does not exist; a root key
// cannot be deleted.
bool reg_delete_key(RegRoot root, const std::string& path);

// An open key. It names the key by its path, so a key deleted while open makes the
// operations fail.
class RegKey {
public:
    RegKey() = default;
    // Opens the key, creating it and any missing parents first. Path components are
    // separated by '\\'; they must not be empty or hold control bytes, and are at most 255
    // bytes long.
    bool create(RegRoot root, const std::string& path);
    // Opens an existing key.
    bool open(RegRoot root, const std::string& path);
    void close() { open_ = false; }
    bool is_open() const { return open_; }

    bool set_dword(const std::string& name, uint32_t value);
    bool set_string(const std::string& name, const std::string& latin1);
    bool set_binary(const std::string& name, const void* data, size_t n);
    // False when the value is missing or of another type.
    bool get_dword(const std::string& name, uint32_t* value) const;
    bool get_string(const std::string& name, std::string* latin1) const;
    bool get_binary(const std::string& name, std::vector<uint8_t>* data) const;

    bool delete_value(const std::string& name);
    // The key's values in the order they were first set.
    std::vector<RegValue> values() const;
    // The names of the key's direct subkeys, sorted case-insensitively.
    std::vector<std::string> subkeys() const;

private:
    bool open_or_create(RegRoot root, const std::string& path, bool create);
    bool set_value(RegValue value);
    RegRoot root_ = RegRoot::LocalMachine;
    std::string path_;   // normalised: components joined by '\\', no leading separator
    bool open_ = false;
};

}  // namespace plat
