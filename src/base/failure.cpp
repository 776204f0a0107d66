/*
 * Gives run-time error numbers their text and builds the Failure that carries number and text
 * together. Code that throws may pass the number alone, and the constructor then takes the text
 * from the switch here. The text is settled at construction, so Description and what only hand out
 * the stored string.
 */
#include "base/failure.h"

#include <utility>

namespace zarqenta {

std::string StandardDescription(int number) {
  // The switch is over a plain int, so the compiler does not warn when a number added to err has
  // no case here; that number would be reported with the general text at the end.
  switch (number) {
    case err::kInvalidCall:
      return "Invalid procedure call or argument";
    case err::kOverflow:
      return "Overflow";
    case err::kOutOfMemory:
      return "Out of memory";
    case err::kDivisionByZero:
      return "Division by zero";
    case err::kTypeMismatch:
      return "Type mismatch";
    case err::kInternalError:
      return "Internal error";
    case err::kBadFileName:
      return "Bad file name or number";
    case err::kFileNotFound:
      return "File not found";
    case err::kFileAlreadyOpen:
      return "File already open";
    case err::kDiskFull:
      return "Disk full";
    case err::kInputPastEnd:
      return "Input past end of file";
    case err::kBadRecordNumber:
      return "Bad record number";
    case err::kPermissionDenied:
      return "Permission denied";
    case err::kPathFileAccess:
      return "Path/File access error";
    case err::kPathNotFound:
      return "Path not found";
    case err::kObjectNotSet:
      return "Object variable not set";
    case err::kInvalidFormat:
      return "Invalid file format";
    case err::kInvalidProperty:
      return "Invalid property value";
    case err::kReadOnlyProperty:
      return "Property is read-only";
    case err::kCantSizeMinimized:
      return "A form can't be moved or sized while minimized or maximized";
    case err::kCantCreateObject:
      return "ActiveX component can't create object";
    case err::kNoSuchMember:
      return "Object doesn't support this property or method";
    case err::kWrongArgumentCount:
      return "Wrong number of arguments or invalid property assignment";
    case err::kDocumentPassword:
      return "The document is protected by a password";
    case err::kDocumentTooSlow:
      return "The document takes too long to read";
    case err::kNoMemoryFolder:
      return "No memory-backed folder has room for the document";
    case err::kNotZarqentaFile:
      return "The file is not a Zarqenta file";
    case err::kPlainPdfFile:
      return "The file is a PDF document, not a Zarqenta file";
    // Every other number ends here, so the result is never empty and the constructor can rely on
    // it.
    default:
      return "Application-defined or object-defined error";
  }
}

// An empty description counts as none: Failure(70) reads "Permission denied". A text that is given
// replaces the standard one, as when CopyHashed throws 321 with its own wording.
Failure::Failure(int number, std::string description)
    : number_(number),
      description_(description.empty() ? StandardDescription(number) : std::move(description)) {}

}  // namespace zarqenta
