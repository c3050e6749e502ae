// Data sinks: a bounded run of bytes that an encoder writes into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/PicError.h"

class PicOutput : public PicObject {
public:
    PicOutput() = default;
    PicOutput(const PicOutput&) = delete;
    PicOutput& operator=(const PicOutput&) = delete;
    ~PicOutput() override;

    // A sink over the caller's memory.
    void Open(const char* name, uint8_t* data, uint32_t capacity);
    void OpenW(const char16_t* name, uint8_t* data, uint32_t capacity);
    virtual void Close();

    // Copies the bytes; throws code 11 when they do not fit.
    uint32_t Write(uint32_t count, const void* bytes);
    void WriteByte(uint8_t byte);

    uint8_t* GetData() const { return m_pData; }
    uint32_t GetBytesWritten() const { return m_bytesWritten; }
    uint32_t GetCapacity() const { return m_capacity; }
    const std::string& GetName() const { return m_name; }
    bool IsOpen() const { return m_pData != nullptr; }

private:
    uint8_t* m_pData = nullptr;
    uint32_t m_bytesWritten = 0;
    std::string m_name;
    std::u16string m_wideName;
    bool m_isWide = false;
    uint32_t m_capacity = 0;
};

// A file sink. The bytes are kept in memory and written to a temporary file in the same
// folder, which replaces the named file only when Commit is called: a failed encoding
// leaves an existing file as it was.
class PicMappedFileOutput : public PicOutput {
public:
    ~PicMappedFileOutput() override;
    // Return 0 or the error code of a failed open (3, 4 or 5).
    virtual int OpenFile(const char* path, uint32_t capacity);
    virtual int OpenFileW(const char16_t* path, uint32_t capacity);
    // Writes the bytes and renames the file into place; throws on failure.
    void Commit();
    // Without Commit the temporary file is removed.
    void Close() override;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };
    int OpenPath(const std::string& path, uint32_t capacity);
    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    std::unique_ptr<uint8_t, FreeDeleter> m_buffer;
};
