// zarqenta-brand: makes branded executables (the viewer with a document and its settings
// appended) and reads them back with the viewer's own reader. This file is its command line;
// options.h parses the values, build.h and listing.h do the work.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brand/build.h"
#include "brand/command_line.h"
#include "brand/keys.h"
#include "brand/listing.h"
#include "brand/options.h"
#include "brand/portable.h"
#include "brand/tool_error.h"
#ifdef _WIN32
#include "win32/console_program.h"
#endif

namespace zb = zarqenta::brand;

namespace {

int Main(int argc, char** argv) {
  zb::CommandLine line;
  CLI::App& app = line.app;

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return zb::kExitUsage;
  }

  line.TakePlainOptions();

  try {
    if (*line.build && line.portable) {
      line.buildOptions.carriedLibraries = zb::FindCarriedLibraries();
      if (!line.buildOptions.carriedLibraries) {
        throw zb::ToolError(std::string("--portable: no ") + zb::kCarriedLibrariesName +
                            " beside the tool (it is built with the desktop viewer)");
      }
    }
    if (*line.build) return zb::RunBuild(line.buildOptions);
    if (*line.keygen) return zb::RunKeygen(line.keyOutput, line.keyForce, line.keyQuiet);
    return zb::RunInspect(line.inspectPath, line.json,
                          line.verifyKey.empty() ? std::nullopt : std::optional(line.verifyKey),
                          line.quick);
  } catch (const zb::UsageError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return zb::kExitUsage;
  } catch (const std::exception& e) {
    // ToolError, and the std::system_error of the platform's helpers: "<path>: <what>: <reason>".
    std::cerr << "zarqenta-brand: " << e.what() << "\n";
    return zb::kExitFailure;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands main() its arguments in the code page; the tool takes them in UTF-8, as paths
// and texts are everywhere else, and writes its output as bytes, as on POSIX systems.
int main() {
  // Comes first, before anything can be written to the standard streams.
  zarqenta::win32::UseBytesOnStandardStreams();
  std::vector<std::string> arguments = zarqenta::win32::Utf8Arguments();
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, which must therefore neither change nor go
  // away until Main returns.
  for (std::string& a : arguments) argv.push_back(a.data());
  // The closing null follows the C rule for argv and is not counted: three arguments give four
  // pointers and an argc of 3.
  argv.push_back(nullptr);
  return Main(static_cast<int>(arguments.size()), argv.data());
}
#else
int main(int argc, char** argv) {
  return Main(argc, argv);
}
#endif
