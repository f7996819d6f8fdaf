// kova-relay: starts a Windows program with a real Windows pipe as its
// standard input and copies the relay's own standard input into that pipe.
//
//   kova-relay.exe program.exe [argument ...]
//
// Under Wine a program whose standard input is a Linux pipe cannot peek at
// it (PeekNamedPipe fails there), so a console engine that polls its input
// while it thinks would see input that is not there. The relay puts an
// anonymous pipe made by CreatePipe between the two: the program peeks at a
// pipe as it does under a Windows interface. Standard output and error are
// handed to the program unchanged. The relay ends with the program's exit
// status; the end of its own input closes the pipe, which the program reads
// as the end of its input.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HANDLE pipe_write = nullptr;

// Copies standard input into the pipe until either side ends.
DWORD WINAPI copy_input(void *) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char block[4096];
  DWORD got = 0, put = 0;
  while (ReadFile(in, block, sizeof block, &got, nullptr) && got > 0) {
    for (DWORD done = 0; done < got; done += put)
      if (!WriteFile(pipe_write, block + done, got - done, &put, nullptr)) goto closed;
  }
closed:
  CloseHandle(pipe_write);
  return 0;
}

// An inheritable copy of one of the relay's standard handles.
HANDLE inheritable(DWORD which) {
  HANDLE h = GetStdHandle(which), copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// The relay's command line without its first word (the relay itself).
char *rest_of_command_line() {
  char *p = GetCommandLineA();
  if (*p == '"') {
    p++;
    while (*p && *p != '"') p++;
    if (*p) p++;
  } else {
    while (*p && *p != ' ' && *p != '\t') p++;
  }
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// Starts the program. Under load Wine now and then fails to start a
// process that exists with an internal error (1359, ERROR_INTERNAL_ERROR);
// such a failure is Wine's, not the program's, so the start is tried again
// a few times. A program that is not there or not a program fails at once.
bool start_program(char *line, STARTUPINFOA *si, PROCESS_INFORMATION *pi) {
  for (int attempt = 1;; attempt++) {
    if (CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, si, pi))
      return true;
    DWORD error = GetLastError();
    bool lasting = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_BAD_EXE_FORMAT || error == ERROR_ACCESS_DENIED;
    if (lasting || attempt == 10) {
      SetLastError(error);
      return false;
    }
    Sleep(20 * attempt);
  }
}

}  // namespace

int main() {
  char *command = rest_of_command_line();
  if (!*command) {
    fprintf(stderr, "Usage: kova-relay program [argument ...]\n");
    return 2;
  }
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE pipe_read = nullptr;
  if (!CreatePipe(&pipe_read, &pipe_write, &sa, 0)) {
    fprintf(stderr, "kova-relay: CreatePipe failed (%lu)\n", GetLastError());
    return 2;
  }
  // Only the reading end goes to the program: were the writing end
  // inherited too, the program would never see the end of its input.
  SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = pipe_read;
  si.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
  si.hStdError = inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  static char line[32768];
  snprintf(line, sizeof line, "%s", command);
  if (!start_program(line, &si, &pi)) {
    fprintf(stderr, "kova-relay: cannot start %s (%lu)\n", command, GetLastError());
    return 2;
  }
  CloseHandle(pipe_read);
  if (si.hStdOutput) CloseHandle(si.hStdOutput);
  if (si.hStdError) CloseHandle(si.hStdError);
  CloseHandle(pi.hThread);

  // The copying thread blocks in its read; the relay does not wait for it.
  HANDLE copier = CreateThread(nullptr, 0, copy_input, nullptr, 0, nullptr);
  if (copier) CloseHandle(copier);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(pi.hProcess, &status);
  ExitProcess(status);
}
