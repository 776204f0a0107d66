/*
 * Prepares and inspects files, folders and links for the tests by calling Windows directly, and
 * runs a second program over pipes. Making, removing and finding at any length go through
 * LongPath, while the other calls only widen the path and keep the usual limit. A Program starts
 * its process in the constructor, hands out its output through ReadLine and ends it in Finish. The
 * destructor also closes the input and waits, so a test may leave Finish out.
 */
#include "win32/system_calls.h"

#include <windows.h>

#include <stdexcept>

#include "win32/long_path.h"
#include "win32/wide_text.h"

namespace zarqenta::win32::testing {

bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryW(LongPath(path).c_str(), nullptr) != 0;
}

bool RemoveEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(LongPath(path).c_str()) != 0;
}

bool ExistsAtAnyLength(const std::string& path) {
  return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  // Windows records in the link whether it stands for a file or a folder, so the caller has to say
  // which.
  const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  // Windows 10 lets a user without the privilege make one in developer mode; others know only
  // the kind.
  return ::CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(),
                               kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 ||
         ::CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), kind) != 0;
}

bool IsReparsePoint(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
  // pass for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void SetReadOnly(const std::string& path, bool readOnly) {
  // This replaces the whole attribute set, so a hidden file, for one, loses that mark either way.
  if (!::SetFileAttributesW(Wide(path).c_str(),
                            readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) {
    throw std::runtime_error("cannot set the attributes of " + path);
  }
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE list = ::FindFirstFileW((Wide(folder) + L"\\*").c_str(), &entry);
  // A folder that can't be listed gives the same empty result as an empty one.
  if (list == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (::FindNextFileW(list, &entry));
  ::FindClose(list);
  return names;
}

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    // Backslashes are held back until the next character shows whether they must be doubled.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two that read back as one, and one that escapes
    // the quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

struct Program::Handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;   // the program's standard input, the test's end
  HANDLE output = nullptr;  // the program's standard output, the test's end
  // Output already read from the pipe but not yet returned by ReadLine.
  std::string buffered;
};

Program::Program(const std::string& exe, const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
  // Both ends of each pipe start out inheritable, and the test's own ends are then excluded. If
  // the program inherited the writing end of its own input, it would never see that input end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childIn = nullptr;
  HANDLE childOut = nullptr;
  if (!::CreatePipe(&childIn, &handles_->input, &inherit, 0) ||
      !::CreatePipe(&handles_->output, &childOut, &inherit, 0)) {
    throw std::runtime_error("cannot make pipes");
  }
  ::SetHandleInformation(handles_->input, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(handles_->output, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = Quoted(Wide(exe));
  for (const std::string& a : arguments) line += L" " + Quoted(Wide(a));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = childIn;
  start.hStdOutput = childOut;
  start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, hence the mutable data(). The child's pipe
  // ends are closed here whether or not it started, because ReadLine sees no end of output while
  // the test still holds a writing end.
  const BOOL ok = ::CreateProcessW(Wide(exe).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                   nullptr, nullptr, &start, &started);
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  if (!ok) throw std::runtime_error("cannot start " + exe);
  ::CloseHandle(started.hThread);
  handles_->process = started.hProcess;
}

Program::~Program() {
  // Closing the input first lets a program that waits for its end finish within the ten seconds,
  // before it is terminated.
  if (handles_->input != nullptr) ::CloseHandle(handles_->input);
  if (handles_->process != nullptr) {
    if (::WaitForSingleObject(handles_->process, 10000) != WAIT_OBJECT_0) {
      ::TerminateProcess(handles_->process, 99);
    }
    ::CloseHandle(handles_->process);
  }
  if (handles_->output != nullptr) ::CloseHandle(handles_->output);
}

std::string Program::ReadLine() {
  for (;;) {
    const std::size_t end = handles_->buffered.find('\n');
    // One read may bring several lines or part of one, so the buffer is searched before the pipe
    // is read again.
    if (end != std::string::npos) {
      std::string line = handles_->buffered.substr(0, end);
      handles_->buffered.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char chunk[256];
    DWORD got = 0;
    // Once the program's end is closed and the pipe is drained, ReadFile fails; an unfinished last
    // line is then returned as it stands.
    if (!::ReadFile(handles_->output, chunk, sizeof chunk, &got, nullptr) || got == 0) {
      std::string rest = std::move(handles_->buffered);
      handles_->buffered.clear();
      return rest;
    }
    handles_->buffered.append(chunk, got);
  }
}

int Program::Finish() {
  if (handles_->input != nullptr) {
    ::CloseHandle(handles_->input);
    // Null keeps the destructor, or a second Finish, from closing the handle again.
    handles_->input = nullptr;
  }
  if (::WaitForSingleObject(handles_->process, 30000) != WAIT_OBJECT_0) {
    ::TerminateProcess(handles_->process, 99);
    // 99 stands for a program still running after 30 seconds, in place of its own exit status.
    return 99;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(handles_->process, &status);
  return static_cast<int>(status);
}

}  // namespace zarqenta::win32::testing
