// The library's exception with its codes and message, and the helpers that throw decoder
// errors, including those taken from errno.
#include "image/PicError.h"

#include <cerrno>

// Carries a failure as one or two codes plus a text, turns errno values into library codes, and
// sends formatted decoder errors through the plain helper, which logs and then throws.
PicTextException::PicTextException(int32_t code, const char* message)
    : m_code(code), m_secondCode(0), m_message(message ? message : "") {}

PicTextException::PicTextException(int32_t code, int32_t secondCode, const char* message)
    : m_code(code), m_secondCode(secondCode), m_message(message ? message : "") {}

PicTextException::PicTextException(const PicTextException& other)
    : PicObject(other), m_code(other.GetCode()), m_secondCode(other.m_secondCode), m_message(other.GetMessage()) {}

int32_t PicErrorFromErrno(int err, bool folderMissing) {
    // ENOENT alone is ambiguous: it means a missing path only if the caller found the folder
    // missing, else it ends as PIC_ERR_OPEN.
    if (err == ENOTDIR || (err == ENOENT && folderMissing)) return PIC_ERR_PATH_NOT_FOUND;
    if (err == EACCES || err == EPERM || err == EBUSY || err == ETXTBSY || err == EROFS) return PIC_ERR_ACCESS;
    return PIC_ERR_OPEN;
}

#include <cstdarg>
#include <cstdio>

#include "image/PicTrace.h"

void PicThrowDecoderError(int32_t code, const char* text) {
    std::string message = std::string("Decoder error: ") + (text ? text : "") + "\n";
    // Logged before the throw, so the trace keeps the message even if a caller swallows the
    // exception.
    PicTraceLog(0, message.c_str());
    throw PicTextException(code, message);
}

void PicThrowDecoderErrorF(int32_t code, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, format, ap);
    // Must precede the next call, which never returns.
    va_end(ap);
    PicThrowDecoderError(code, buf);
}
