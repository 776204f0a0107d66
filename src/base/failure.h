#pragma once

#include <exception>
#include <string>

namespace zarqenta {

// Every run-time error number the program and its hosts raise and report. StandardDescription
// gives each one's text.
namespace err {
inline constexpr int kInvalidCall = 5;           // invalid procedure call or argument
inline constexpr int kOverflow = 6;              // overflow
inline constexpr int kOutOfMemory = 7;           // out of memory
inline constexpr int kDivisionByZero = 11;       // division by zero
inline constexpr int kTypeMismatch = 13;         // type mismatch
inline constexpr int kInternalError = 51;        // internal error
inline constexpr int kBadFileName = 52;          // bad file name or number
inline constexpr int kFileNotFound = 53;         // file not found
inline constexpr int kFileAlreadyOpen = 55;      // file already open
inline constexpr int kDiskFull = 61;             // disk full
inline constexpr int kInputPastEnd = 62;         // input past end of file
inline constexpr int kBadRecordNumber = 63;      // bad record number (a position below 1)
inline constexpr int kPermissionDenied = 70;     // permission denied
inline constexpr int kPathFileAccess = 75;       // path/file access error
inline constexpr int kPathNotFound = 76;         // path not found
inline constexpr int kObjectNotSet = 91;         // object variable not set
inline constexpr int kInvalidFormat = 321;       // invalid file format
inline constexpr int kInvalidProperty = 380;     // invalid property value
inline constexpr int kReadOnlyProperty = 383;    // property is read-only
inline constexpr int kCantSizeMinimized = 384;   // a window can't be moved or sized now
inline constexpr int kCantCreateObject = 429;    // a hosted component can't be created
inline constexpr int kNoSuchMember = 438;        // object doesn't support this property or method
inline constexpr int kWrongArgumentCount = 450;  // wrong number of arguments
// Raised by the program itself, above the classic numbers.
inline constexpr int kDocumentPassword = 1001;  // the document asks for its own password
inline constexpr int kDocumentTooSlow = 1002;   // the PDF engine took too long over the document
inline constexpr int kNoMemoryFolder = 1003;    // no memory-backed folder has room for a copy
inline constexpr int kNotZarqentaFile = 1004;   // the file given carries no branded trailer
inline constexpr int kPlainPdfFile = 1005;      // the file given is a plain PDF document
}  // namespace err

// The standard description of a run-time error number ("Permission denied" for 70).
std::string StandardDescription(int number);

// A numbered failure. It travels up to the nearest handler; one that nothing catches is
// reported by the host with its number and ends the process.
class Failure : public std::exception {
 public:
  explicit Failure(int number, std::string description = {});

  int Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int number_;
  std::string description_;
};

}  // namespace zarqenta
