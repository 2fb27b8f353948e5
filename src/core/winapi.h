#pragma once

// The program's few Win32 calls, kept in a file that needs no Qt so that a
// MinGW-w64 cross compiler checks them on any machine. Empty elsewhere.

#ifdef _WIN32

#include <optional>
#include <string>

namespace winapi {

// The ProductVersion text of the running executable's version resource, in
// its first translation; nothing when the executable has none.
std::optional<std::u16string> productVersionOfExecutable();

// Hands one line to the debugger's output, where a GUI program's lines go
// when no console is attached.
void outputDebugString(const std::u16string &line);

} // namespace winapi

#endif
