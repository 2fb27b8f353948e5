// The Win32 calls: the version resource, the parent's console, and console and debugger output.
#include "core/base/winapi.h"

#ifdef _WIN32

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace winapi {

std::optional<std::u16string> versionTextOfExecutable(const std::u16string &name)
{
    wchar_t path[MAX_PATH];
    const DWORD pathLength = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means the path was cut short, and a cut path could name
    // another file.
    if (pathLength == 0 || pathLength == MAX_PATH)
        return std::nullopt;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return std::nullopt;
    struct Translation
    {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    // The pointers VerQueryValueW sets lead into data, so nothing is freed and data must outlive
    // them. Here the length counts bytes, and the check guarantees one whole language pair before
    // it is read; for the text below it counts characters.
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length) ||
        length < sizeof(Translation))
        return std::nullopt;
    wchar_t block[32];
    // The key needs four hex digits for each number, hence the zero padding: 0x0409 and 0x04b0
    // give "\StringFileInfo\040904b0\", 25 characters and a null, which fit the 32.
    std::swprintf(block, sizeof block / sizeof block[0], L"\\StringFileInfo\\%04x%04x\\",
                  unsigned(translations->language), unsigned(translations->codePage));
    const std::wstring key = block + std::wstring(name.begin(), name.end());
    wchar_t *value = nullptr;
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void **>(&value), &length) ||
        length == 0 || !value)
        return std::nullopt;
    // The length counts the terminating null.
    std::u16string text(reinterpret_cast<const char16_t *>(value), length);
    // A loop, because a value may be padded with several nulls; one made of nulls alone gives an
    // empty text, not nothing.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

void attachStandardErrorToParentConsole()
{
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // CONOUT$ names the console's screen buffer itself. The handle stays open because it becomes
    // the process's standard error.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE)
        SetStdHandle(STD_ERROR_HANDLE, console);
    // And the C library's stream, where Qt's own warnings go once a console is there.
    std::freopen("CONOUT$", "w", stderr);
}

bool writeToConsole(const std::u16string &text)
{
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which tells a redirected standard error from a
    // console; WriteConsoleW works only on the latter.
    if (standardError == nullptr || standardError == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(standardError, &mode))
        return false;
    DWORD written = 0;
    return WriteConsoleW(standardError, text.data(), DWORD(text.size()), &written, nullptr);
}

void outputDebugString(const std::u16string &line)
{
    OutputDebugStringW(reinterpret_cast<const wchar_t *>(line.c_str()));
}

} // namespace winapi

#endif
