// Companion processes (the speech server): copy-data messages over a local socket in the
// device root, each answered by a reply before the sender goes on.
//
// A companion whose window is named NAME listens on the socket ROOT/.NAME.sock (a root whose
// path is too long for a socket file uses a name in the abstract namespace derived from the
// path). The program connects to it; from then on both sides send messages on the one
// connection. Every message is a frame of little-endian 32-bit words:
//
//     kind (1 copy-data, 2 reply), code, size, then size bytes of data
//
// A copy-data frame carries dwData (its low 32 bits) as the code and cbData bytes of lpData;
// the reply to it has kind 2, the receiver's 32-bit result as the code and size 0. Data is
// at most kCompanionMaxData bytes; a frame with another kind or a larger size ends the link.
//
// Copy-data that the companion sends reaches the reply window as WM_COPYDATA on its owner's
// thread; the window procedure's result goes back as the reply. The companion is outside the
// program clock, so waits for it are bounded in host time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window.h"

namespace plat {

inline constexpr uint32_t kCompanionCopyData = 1;
inline constexpr uint32_t kCompanionReply = 2;
inline constexpr uint32_t kCompanionMaxData = 65536;

class CompanionLink;

// The host path of the socket of a companion window name in the current device root.
std::string companion_socket_path(const std::string& window_name);

// Connects to the companion whose window is named window_name; null when none listens there.
std::shared_ptr<CompanionLink> companion_connect(const std::string& window_name, HWND reply_window);

// Sends one copy-data message and waits up to timeout_ms (host time) for its reply. False
// when the link is down or the reply did not come in time (the link is closed then: a
// companion that does not answer is given up). While waiting, the calling thread answers
// messages sent to its own windows, so a reply window of the same thread still gets what
// the companion sends meanwhile.
bool companion_send(CompanionLink* link, uintptr_t code, const void* data, uint32_t size, int timeout_ms,
                    LRESULT* result);

// Whether the link is still up.
bool companion_alive(const CompanionLink* link);

// Closes the link and ends its reader.
void companion_close(CompanionLink* link);

// Starts the host program at a device path with the device root's host folder as its one
// argument (and as its working folder); false when no executable file is there or it could
// not be started. The program runs on by itself; its end is not waited for.
bool process_start(const std::string& device_path);

}  // namespace plat
