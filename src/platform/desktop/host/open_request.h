#pragma once

// Which branded file a start reads. A branded executable reads itself and honours no argument.
// A viewer that carries no document of its own (its file ends where its ELF image ends: the
// installed `zarqenta`) reads the branded file named on its command line instead, without
// running that file's own viewer, which then needs no run bit.

#include <string>

namespace zarqenta::desktop {

struct OpenRequest {
  enum class Kind {
    Own,      // the program's own file
    Named,    // the file `path` names
    Missing,  // a viewer with no document was given no file
    Usage,    // a viewer with no document was given something else than one file
  };
  Kind kind = Kind::Own;
  std::string path;  // for Named: the file, as an absolute path
};

// What the command line (after the reserved argument was looked for) asks of the program whose
// own file is `ownPath`. A file it can't read as an image of its own counts as carrying a
// document: it then reads itself, as a branded executable does.
OpenRequest ReadOpenRequest(int argc, const char* const* argv, const std::string& ownPath);

}  // namespace zarqenta::desktop
