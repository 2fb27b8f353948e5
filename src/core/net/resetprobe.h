#pragma once

// Whether a connection ended in a reset (RST) rather than an orderly close, asked once its
// socket has let go of it. Kept in a file that needs no Qt, so that a MinGW-w64 cross compiler
// checks the Windows calls on any machine.

#include <cstdint>

// A second descriptor of one connection, taken while the connection is open, so that its end
// can still be asked after the socket has closed its own. Qt reports a reset as it reports an
// orderly close (RemoteHostClosedError, "The remote host closed the connection"), yet a body
// that only the end of the connection ends is whole only when that end was orderly: curl
// fails the other with its error 56.
class ResetProbe final
{
public:
    // The descriptor as QAbstractSocket::socketDescriptor() gives it; -1 takes none.
    explicit ResetProbe(std::intptr_t descriptor);
    ~ResetProbe();
    ResetProbe(const ResetProbe &) = delete;
    ResetProbe &operator=(const ResetProbe &) = delete;

    // The peer reset the connection. False after an orderly close, while it is open, and where
    // the system does not tell (Unix other than Linux), which reads the answer as before.
    bool wasReset() const;

private:
    std::intptr_t duplicate = -1;
};
