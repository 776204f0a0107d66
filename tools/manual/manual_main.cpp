// zarqenta-manual: writes the parts of the manual pages that the programs themselves define,
// so that a page never lists another key or option than the program takes:
//   zarqenta-manual keys     the viewer's keys, from the reader-key table
//   zarqenta-manual brand    zarqenta-brand's subcommands and options, from its command line
// Each is printed as roff, for the page's template (data/*.1.in) to take in.

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/reader_keys.h"
#include "brand/command_line.h"

namespace {

// Text as roff shows it: backslashes and hyphens escaped, no line taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Keys by action, in the order of the table's first key of each.
void PrintKeys() {
  std::vector<zarqenta::ReaderAction> order;
  std::map<zarqenta::ReaderAction, std::vector<std::string>> keys;
  for (const zarqenta::ReaderKey& key : zarqenta::ReaderKeys()) {
    if (!keys.contains(key.action)) order.push_back(key.action);
    keys[key.action].push_back(zarqenta::KeyText(key));
  }
  for (const zarqenta::ReaderAction action : order) {
    std::string line;
    for (const std::string& text : keys[action]) {
      if (!line.empty()) line += ", ";
      line += text;
    }
    std::cout << ".TP\n.B " << Roff(line) << "\n"
              << Roff(zarqenta::ActionInfo(action).what) << ".\n";
  }
}

void PrintOptions(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option == command.get_help_ptr() || option == command.get_help_all_ptr()) continue;
    std::string name = option->get_name(false, true);
    if (name.empty()) name = option->get_name();
    std::cout << ".TP\n";
    const bool flag = option->get_expected_max() == 0;
    if (option->get_positional()) {
      std::cout << ".I " << Roff(option->get_type_name()) << "\n";
    } else if (flag) {
      std::cout << ".B " << Roff(name) << "\n";
    } else {
      std::cout << ".BI \"" << Roff(name) << " \" " << Roff(option->get_type_name()) << "\n";
    }
    std::string description = option->get_description();
    if (option->get_required() && !option->get_positional()) description += " (required)";
    std::cout << Roff(description) << "\n";
  }
}

void PrintBrand() {
  zarqenta::brand::CommandLine line;
  for (const CLI::App* command : line.app.get_subcommands({})) {
    std::cout << ".SS \"zarqenta\\-brand " << Roff(command->get_name()) << "\"\n"
              << Roff(command->get_description()) << "\n";
    PrintOptions(*command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc == 2 ? argv[1] : "";
  if (what == "keys") {
    PrintKeys();
  } else if (what == "brand") {
    PrintBrand();
  } else {
    std::cerr << "usage: zarqenta-manual keys|brand\n";
    return 2;
  }
  return 0;
}
