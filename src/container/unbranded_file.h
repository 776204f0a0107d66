#pragma once

// What a file whose trailer leads to no settings block is: a branded file that is damaged or cut
// short (a download that stopped), or a file that never was a Zarqenta file (a plain PDF, an
// unbranded viewer, another program) given to the installed viewer. Only a file that can't be a
// branded one is told as not one: a branded file starts with its viewer's program image.

#include <cstdint>
#include <optional>

#include "base/failure.h"
#include "base/files.h"

namespace zarqenta {

// For the open file `number` of `length` bytes whose settings could not be found: 1005 for a
// PDF document (its header in the first 1024 bytes, where a PDF reader finds it), 1004 for an
// ELF program that is no Zarqenta viewer or carries nothing after its image, none for any other
// file, which may be a damaged branded file (its image cut short or spoiled, or one for
// Windows).
std::optional<Failure> UnbrandedFileFailure(Files& files, int number, std::int64_t length);

}  // namespace zarqenta
