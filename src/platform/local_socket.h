// The address of a local socket named by a host path (inside src/platform only). A path too long
// for a socket file gets a name in the abstract namespace derived from the path instead.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace plat::detail {

inline socklen_t local_socket_address(const std::string& path, sockaddr_un& addr) {
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() < sizeof addr.sun_path) {
        memcpy(addr.sun_path, path.c_str(), path.size());
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    }
    std::string name = "tolvern-" + std::to_string(std::hash<std::string>{}(path));
    memcpy(addr.sun_path + 1, name.c_str(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace plat::detail
