#pragma once

// The program's few Win32 calls, kept in a file that needs no Qt so that a
// MinGW-w64 cross compiler checks them on any machine. Empty elsewhere.

#ifdef _WIN32

#include <optional>
#include <string>

namespace winapi {

// A text of the running executable's version resource ("ProductVersion",
// "FileDescription"), in its first translation; nothing when the executable
// has none.
std::optional<std::u16string> versionTextOfExecutable(const std::u16string &name);

// Gives standard error the console of the program that started this one, when
// there is such a console and standard error goes nowhere: a GUI program gets
// no standard handles of its own unless they were redirected.
void attachStandardErrorToParentConsole();

// Writes the text to standard error when that is a console, in its own
// characters whatever the console's code page; false when it is not one.
bool writeToConsole(const std::u16string &text);

// Hands one line to the debugger's output, where a GUI program's lines go
// when no console is attached.
void outputDebugString(const std::u16string &line);

} // namespace winapi

#endif
