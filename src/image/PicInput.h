// Data sources: a named, sized run of bytes that hands out pointers into its data, counts
// what was read, reports progress and throws when a read goes beyond the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/PicError.h"

// Told the completed fraction (0 to 1) of a source as it is read.
class PicProgressNotify {
public:
    virtual ~PicProgressNotify() = default;
    virtual void OnProgress(double fraction) = 0;
};

class PicInput : public PicObject {
public:
    PicInput() = default;
    PicInput(const PicInput&) = delete;
    PicInput& operator=(const PicInput&) = delete;
    ~PicInput() override;

    virtual void Open(const char* name, uint32_t size);
    virtual void OpenW(const char16_t* name, uint32_t size);
    virtual void Close();
    // The next bytes without consuming them; throws code 11 when fewer remain.
    virtual const uint8_t* Peek(uint32_t count);
    // Consumes count bytes and returns a pointer to them; throws code 11 past the end.
    virtual const uint8_t* Read(uint32_t count);
    virtual const uint8_t* GetCurrentPointer();
    // Moves to an absolute position; throws code 11 beyond the size.
    virtual void Seek(uint32_t position);

    void Skip(uint32_t count) { Read(count); }
    uint8_t ReadByte() { return *Read(1); }
    uint16_t ReadLE16();
    uint32_t ReadLE32();
    uint16_t ReadBE16();
    uint32_t ReadBE32();

    const std::string& GetName() const { return m_name; }
    bool IsWide() const { return m_isWide; }
    const std::u16string& GetWideName() const { return m_wideName; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetBytesRead() const { return static_cast<uint32_t>(m_bytesRead); }
    uint32_t GetRemaining() const { return m_size - static_cast<uint32_t>(m_bytesRead); }
    const uint8_t* GetStart() const { return m_pStart; }
    void SetProgressNotify(PicProgressNotify* progress) { m_pProgress = progress; }
    PicProgressNotify* GetProgressNotify() const { return m_pProgress; }

protected:
    void SetData(const uint8_t* start) { m_pStart = start; }

private:
    std::string m_name;
    std::u16string m_wideName;
    bool m_isWide = false;
    uint32_t m_size = 0;
    int64_t m_bytesRead = 0;
    const uint8_t* m_pStart = nullptr;
    PicProgressNotify* m_pProgress = nullptr;
};

// A block of memory that stays the caller's.
class PicMemInput : public PicInput {
public:
    using PicInput::Open;
    int Open(const void* data, uint32_t size);
    void Close() override;
};

// Resources of a module: blocks of data found by type and number. The program's own
// resources live in the default module.
class PicResourceModule {
public:
    void Add(int id, std::string_view type, std::vector<uint8_t> data);
    const std::vector<uint8_t>* Find(int id, std::string_view type) const;
    static PicResourceModule& Default();

private:
    std::map<std::pair<std::string, int>, std::vector<uint8_t>> m_resources;
};

// Resource types in their textual form.
inline constexpr const char* PIC_RT_BITMAP = "#2";
inline constexpr const char* PIC_RT_RCDATA = "#10";

class PicResourceInput : public PicInput {
public:
    using PicInput::Open;
    // Returns 0, or 4 when the resource is not found (null module: the default module,
    // null type: raw data).
    int Open(const PicResourceModule* module, int resourceId, const char* type);
    void Close() override;
};

// A whole file read into memory at open: later changes to the file (or removal of the
// medium) cannot reach the decoder.
class PicMappedFileInput : public PicInput {
public:
    ~PicMappedFileInput() override;
    // Return 0, or the error code of a failed open (3, 4 or 5).
    virtual int OpenFile(const char* path);
    virtual int OpenFileW(const char16_t* path);
    void Close() override;

private:
    int Load(const std::string& path);
    std::unique_ptr<uint8_t[]> m_data;
};

// UTF-16 to the 8-bit form used for host paths and messages (UTF-8).
std::string PicWideToNarrow(const char16_t* text);
// A file's path as messages show it: the wide path (when given) converted, where a converted
// path too long for a message shows as "{{Filename too long}}"; else the narrow path.
std::string PicShownPath(const char* path, const char16_t* widePath);
// Reads a whole host file into memory; returns 0 or an error code (3, 4 or 5).
int PicReadHostFile(const std::string& path, std::unique_ptr<uint8_t[]>& data, uint32_t& size);
