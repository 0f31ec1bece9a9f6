#pragma once
// Owners for Winsock: the library's start-up for as long as a session lives,
// sockets and the address lists of getaddrinfo. Each lets go of what it
// holds when it goes out of scope, on every path.
//
//   WinsockSession       WSAStartup / WSACleanup
//   ScopedSocket         sockets, closed with closesocket
//   ScopedAddressInfo    getaddrinfo's list, freed with freeaddrinfo

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/scoped_handles.h"

namespace quorvel {

// Winsock 2.2 started for this session; ok() is false when it could not be.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (ok_) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

namespace closing {
inline bool Socket(SOCKET s) {
    return closesocket(s) == 0;
}
inline bool AddressInfo(addrinfo* list) {
    freeaddrinfo(list);
    return true;
}
}  // namespace closing

struct SocketTraits {
    static SOCKET Invalid() { return INVALID_SOCKET; }
    static bool IsValid(SOCKET s) { return s != INVALID_SOCKET; }
    static bool Close(SOCKET s) { return closing::Socket(s); }
};

using ScopedSocket = ScopedOwner<SOCKET, SocketTraits>;
using ScopedAddressInfo = ScopedOwner<addrinfo*, NullEmptyTraits<addrinfo*, closing::AddressInfo>>;

}  // namespace quorvel
