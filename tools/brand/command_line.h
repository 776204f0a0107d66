#pragma once

// zarqenta-brand's command line: its subcommands and options, bound to the values they fill.
// The program parses with it, and the manual page's option list is written from it, so the
// two never differ.

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <string_view>

#include "brand/options.h"

namespace zarqenta::brand {

// What this build of the tool lacks, said in the help of each option that needs it, or empty.
std::string_view MissingInThisBuild();

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // The plain options given on the command line (those of the settings table), moved into the
  // build's options; call after a successful parse.
  void TakePlainOptions();

  CLI::App app;
  CLI::App* build = nullptr;
  CLI::App* inspect = nullptr;
  CLI::App* keygen = nullptr;

  BuildOptions buildOptions;
  bool portable = false;  // --portable: the carried libraries are found beside the tool
  std::string inspectPath;
  bool json = false;
  bool quick = false;
  std::string verifyKey;
  std::string keyOutput;
  bool keyForce = false;
  bool keyQuiet = false;

 private:
  std::map<std::string_view, std::string> plain_;
};

}  // namespace zarqenta::brand
