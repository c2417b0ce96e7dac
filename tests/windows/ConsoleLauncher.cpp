// ConsoleLauncher PROGRAM [ARGS...]: runs a test program in a console of its own that has no
// window, relays everything the program writes to its standard output and error, and exits with
// the program's exit code.
//
// Console tests need a real screen buffer to read back (ReadConsoleOutputCharacterW and
// ReadConsoleOutputAttribute), and CTest needs their report on a pipe. The child gets both: its
// standard handles are a pipe to this launcher, and CONOUT$/CONIN$ are its own hidden console.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The child's command line is ours without our own program name, so its quoting stays exactly
// as the caller wrote it.
const wchar_t* ArgumentsAfterProgramName(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

void Fail(const wchar_t* what) {
  const DWORD error = GetLastError();
  fwprintf(stderr, L"ConsoleLauncher: %ls failed (error %lu)\n", what, error);
}

bool WriteAll(HANDLE out, const char* data, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out, data, size, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

int wmain() {
  const wchar_t* arguments = ArgumentsAfterProgramName(GetCommandLineW());
  if (*arguments == L'\0') {
    fwprintf(stderr, L"usage: ConsoleLauncher PROGRAM [ARGS...]\n");
    return 2;
  }
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring commandLine(arguments);

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    Fail(L"CreatePipe");
    return 2;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);

  // The job ends the child together with the launcher when CTest gives up on a hung test.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &child)) {
    Fail(L"CreateProcessW");
    return 2;
  }
  if (job) AssignProcessToJobObject(job, child.hProcess);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  // Only the child holds the write end now, so the pipe reports its end when the child exits.
  CloseHandle(writeEnd);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);

  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    WriteAll(out, buffer, got);
  }
  CloseHandle(readEnd);

  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exitCode = 2;
  if (!GetExitCodeProcess(child.hProcess, &exitCode)) Fail(L"GetExitCodeProcess");
  CloseHandle(child.hProcess);
  return static_cast<int>(exitCode);
}
