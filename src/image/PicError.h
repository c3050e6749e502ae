// Root class and the one exception type of the image class library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Root of every class of the library.
class PicObject {
public:
    virtual ~PicObject() = default;
    // Consistency check hook; the library's classes keep the empty default.
    virtual void Validate() const {}
};

// Error codes carried by PicTextException.
enum PicErrorCode : int32_t {
    PIC_ERR_WRONG_FORMAT = 1,    // not the expected format (signature)
    PIC_ERR_BAD_DATA = 2,        // the format's data is inconsistent
    PIC_ERR_PATH_NOT_FOUND = 3,  // file or path not found
    PIC_ERR_OPEN = 4,            // any other error opening a file or resource
    PIC_ERR_ACCESS = 5,          // access denied, sharing violation, no mapping
    PIC_ERR_UNSUPPORTED = 6,     // feature not supported; PNG and JPEG library errors
    PIC_ERR_LIMIT = 7,           // a limit of a decoder is exceeded
    PIC_ERR_UNKNOWN_TYPE = 8,    // no decoder recognises the data
    PIC_ERR_NO_MEMORY = 10,      // memory cannot be allocated
    PIC_ERR_END_OF_DATA = 11,    // a source ran out of data, or a sink out of room
    PIC_ERR_NOT_BUILT = 12,      // recognised, but no decoder built in
};

// Every failure inside the library is thrown as one of these, by value.
class PicTextException : public PicObject {
public:
    PicTextException(int32_t code, const char* message);
    PicTextException(int32_t code, int32_t secondCode, const char* message);
    PicTextException(int32_t code, const std::string& message) : PicTextException(code, message.c_str()) {}
    PicTextException(const PicTextException& other);
    PicTextException& operator=(const PicTextException& other) = default;
    ~PicTextException() override = default;

    virtual int32_t GetCode() const { return m_code; }
    virtual const char* GetMessage() const { return m_message.c_str(); }
    int32_t GetSecondCode() const { return m_secondCode; }

private:
    int32_t m_code;
    int32_t m_secondCode;
    std::string m_message;
};

// Runs op inside a callback of a C library, where no exception may pass: false when op
// threw; a PicTextException is kept in `kept`, to be thrown again once the library has
// returned.
template <typename Op>
bool PicRunForLibrary(std::optional<PicTextException>& kept, Op op) {
    try {
        op();
        return true;
    } catch (const PicTextException& e) {
        kept = e;
    } catch (...) {
    }
    return false;
}

// Error code for a failed file open, from the host's errno value: a missing folder gives 3,
// a refused access 5, anything else (a missing file included) 4.
int32_t PicErrorFromErrno(int err, bool folderMissing);

// Formats "Decoder error: <text>\n", traces it at level 0 and throws it with the code.
[[noreturn]] void PicThrowDecoderError(int32_t code, const char* text);
[[noreturn]] void PicThrowDecoderErrorF(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
