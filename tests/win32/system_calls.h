#pragma once

// What the Windows platform's tests ask of Windows directly, behind names of their own, so that
// the tests themselves include no <windows.h> (whose macros rename DeleteFile and MessageBox).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarqenta::win32::testing {

// Makes a symbolic link at `link` to `target` (a folder when `folder`); false when this system
// does not let the test make one.
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder);

// Whether the path names a reparse point (a link, a junction) itself.
bool IsReparsePoint(const std::string& path);

// Sets or clears the read-only attribute of a file.
void SetReadOnly(const std::string& path, bool readOnly);

// Makes a folder at a path of any length (its parent must exist); false when it can't.
bool MakeFolder(const std::string& path);

// Removes an empty folder at a path of any length; false when it can't.
bool RemoveEmptyFolder(const std::string& path);

// Whether a file or folder is at a path of any length.
bool ExistsAtAnyLength(const std::string& path);

// The names in a folder, "." and ".." left out, as UTF-8.
std::vector<std::string> NamesIn(const std::string& folder);

// A program started with its standard input and output on pipes of the test's.
class Program {
 public:
  // Starts `exe` with the arguments (each quoted as Windows' command-line rules want).
  Program(const std::string& exe, const std::vector<std::string>& arguments);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The next line the program writes, without its end; empty once its output ends.
  std::string ReadLine();
  // Closes the program's standard input and waits for its end; its exit status.
  int Finish();

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace zarqenta::win32::testing
