// SPDX-License-Identifier: GPL-3.0-or-later
// console_readback RESULT_FILE PROGRAM [ARGUMENTS...]: runs PROGRAM with a console as its output,
// then writes what the console's screen holds to RESULT_FILE in UTF-8, one line per row without
// its trailing blanks, and exits with PROGRAM's exit status (125 when it cannot run it). What is
// read back are the console's cells, UTF-16 as the console shows them, so a program that writes
// its text in any other way than as UTF-16 (bytes in the console's code page, or UTF-8 bytes the
// console takes for that code page) reads back otherwise than it meant.
//
// The console is a pseudo console (CreatePseudoConsole), which needs no display; its screen output
// as terminal text is read and dropped. The console belongs to a second copy of this program
// (--inside), which starts PROGRAM in it and reads the cells once PROGRAM has ended. Windows
// attaches a window program started from a console to no console, and the program attaches to its
// parent's itself (src/platform/CommandLine.cpp). Wine attaches it to the console as it starts (so
// AttachConsole then fails) and copies the parent's handle values as its standard handles, where
// they name nothing of the console's. So PROGRAM is handed the console's own handles as its
// standard ones, as a console program started there holds them: what this shows is what the
// program writes to a console, not how it reaches one.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int cannotRun = 125;
constexpr SHORT consoleWidth = 1024; // wider than any line checked: a row that is full wrapped a line
constexpr SHORT consoleHeight = 100;

int refuse(const char* what)
{
    std::fprintf(stderr, "console_readback: %s (error %lu)\n", what, GetLastError());
    return cannotRun;
}

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L'"';
}

std::wstring commandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments)
        line += (line.empty() ? L"" : L" ") + quoted(argument);
    return line;
}

int runAndWait(std::wstring line, STARTUPINFOW* startup, DWORD flags, BOOL inheritHandles)
{
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inheritHandles, flags, nullptr, nullptr, startup,
                        &process))
        return refuse("cannot start the program");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = cannotRun;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

DWORD WINAPI dropAll(void* pipe)
{
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(static_cast<HANDLE>(pipe), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    return 0;
}

// The first copy: a pseudo console, and the second copy in it.
int outside(const std::vector<std::wstring>& arguments)
{
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0) || !CreatePipe(&outputRead, &outputWrite, nullptr, 0))
        return refuse("cannot make the pseudo console's pipes");
    HPCON console = nullptr;
    if (CreatePseudoConsole({consoleWidth, consoleHeight}, inputRead, outputWrite, 0, &console) != S_OK)
        return refuse("cannot make a pseudo console");
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    HANDLE reader = CreateThread(nullptr, 0, dropAll, outputRead, 0, nullptr);

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                   sizeof console, nullptr, nullptr))
        return refuse("cannot hand the pseudo console on");
    std::vector<std::wstring> inside{arguments[0], L"--inside"};
    inside.insert(inside.end(), arguments.begin() + 1, arguments.end());
    const int status = runAndWait(commandLine(inside), &startup.StartupInfo, EXTENDED_STARTUPINFO_PRESENT, FALSE);
    DeleteProcThreadAttributeList(startup.lpAttributeList);
    ClosePseudoConsole(console); // ends the console's output, and so the reader
    if (reader) {
        WaitForSingleObject(reader, INFINITE);
        CloseHandle(reader);
    }
    CloseHandle(outputRead);
    CloseHandle(inputWrite);
    return status;
}

bool writeUtf8(const std::wstring& path, const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    return CloseHandle(file) && ok;
}

// The second copy, in the console: the program, then the console's cells.
int inside(const std::vector<std::wstring>& arguments)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherited, OPEN_EXISTING, 0, nullptr);
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode))
        return refuse("has no console");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    const std::vector<std::wstring> program(arguments.begin() + 3, arguments.end());
    const int status = runAndWait(commandLine(program), &startup, 0, TRUE); // the handles go along

    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(output, &screen))
        return refuse("cannot read the console's size");
    std::wstring text;
    const SHORT lastRow =
        screen.dwCursorPosition.X > 0 ? screen.dwCursorPosition.Y : SHORT(screen.dwCursorPosition.Y - 1);
    std::vector<wchar_t> cells(size_t(screen.dwSize.X));
    for (SHORT row = 0; row <= lastRow; ++row) {
        DWORD read = 0;
        if (!ReadConsoleOutputCharacterW(output, cells.data(), DWORD(cells.size()), {0, row}, &read))
            return refuse("cannot read the console's cells");
        if (read == cells.size() && cells.back() != L' ') {
            std::fprintf(stderr, "console_readback: row %d is full: a line wider than the console wrapped\n", row);
            return cannotRun;
        }
        while (read > 0 && cells[read - 1] == L' ')
            --read;
        text.append(cells.data(), read);
        text += L'\n';
    }
    if (!writeUtf8(arguments[2], text))
        return refuse("cannot write the result file");
    return status;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        return refuse("cannot read its command line");
    std::vector<std::wstring> arguments(argv, argv + count);
    LocalFree(argv);
    if (count >= 4 && arguments[1] == L"--inside")
        return inside(arguments);
    if (count >= 3 && arguments[1] != L"--inside")
        return outside(arguments);
    std::fprintf(stderr, "usage: console_readback RESULT_FILE PROGRAM [ARGUMENTS...]\n");
    return 2;
}
