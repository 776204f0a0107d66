#pragma once

#include <string>

namespace zarqenta::win32 {

// The last part of a Windows path, where '\' and '/' both separate parts and a drive ("C:")
// comes before the first: "C:\docs\a.pdf", "C:a.pdf" and "docs/a.pdf" all give "a.pdf".
// Trailing separators aside.
std::string FileNameOf(const std::string& path);

// The path with one separator at its end: the one the path itself uses last ('/' or '\'),
// '\' when it uses none.
std::string WithSeparator(std::string path);

}  // namespace zarqenta::win32
