// A connection's end read from a descriptor of its own: Linux's TCP state, Winsock's receive.
#include "core/net/resetprobe.h"

#if defined(_WIN32)

#include <winsock2.h>

ResetProbe::ResetProbe(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return;
    WSAPROTOCOL_INFOW shared{};
    if (WSADuplicateSocketW(static_cast<SOCKET>(descriptor), GetCurrentProcessId(), &shared) != 0)
        return;
    const SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO,
                                   &shared, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy != INVALID_SOCKET)
        duplicate = static_cast<std::intptr_t>(copy);
}

ResetProbe::~ResetProbe()
{
    if (duplicate >= 0)
        closesocket(static_cast<SOCKET>(duplicate));
}

bool ResetProbe::wasReset() const
{
    if (duplicate < 0)
        return false;
    const auto socket = static_cast<SOCKET>(duplicate);
    // Only a socket that has something to tell is asked, so the receive never waits: an ended
    // connection always has.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval now{};
    if (select(0, &readable, nullptr, nullptr, &now) != 1)
        return false;
    // Winsock keeps a reset connection reset: every receive on any of its descriptors fails
    // so, the one that told Qt included.
    char byte = 0;
    return recv(socket, &byte, 1, MSG_PEEK) == SOCKET_ERROR && WSAGetLastError() == WSAECONNRESET;
}

#elif defined(__linux__)

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

ResetProbe::ResetProbe(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        duplicate = fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

ResetProbe::~ResetProbe()
{
    if (duplicate >= 0)
        ::close(int(duplicate));
}

bool ResetProbe::wasReset() const
{
    // Linux tells a reset only once, to the receive that Qt made, but the connection stays in
    // its state while this descriptor holds it: CLOSE after a reset, CLOSE_WAIT after the
    // peer's orderly close.
    tcp_info info{};
    socklen_t size = sizeof info;
    return duplicate >= 0 && getsockopt(int(duplicate), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           info.tcpi_state == TCP_CLOSE;
}

#else

ResetProbe::ResetProbe(std::intptr_t) {}

ResetProbe::~ResetProbe() = default;

bool ResetProbe::wasReset() const
{
    return false;
}

#endif
