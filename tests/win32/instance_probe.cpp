// zarqenta_instance_probe: one start of a branded file on the Windows platform, as far as the
// question of the running instance, for the tests that need a second process.
//
//   zarqenta_instance_probe            prints "own <the program's own path>"
//   zarqenta_instance_probe FILE       prints "identity <hex>", then "instance" and stays the
//                                      instance until its standard input ends (exit 0), or
//                                      "running" when another process is (exit 3)
// A failure prints "failure <number>" (exit 1).

#include <cstdio>
#include <iostream>
#include <string>

#include "base/exit_status.h"
#include "base/failure.h"
#include "container/document_state.h"
#include "container/extraction.h"
#include "win32/bcrypt_cryptography.h"
#include "win32/console_program.h"
#include "win32/win32_file_system.h"

int main() {
  using namespace zarqenta;
  win32::UseBytesOnStandardStreams();
  try {
    const std::vector<std::string> arguments = win32::Utf8Arguments();
    win32::Win32FileSystem files({arguments.size() > 1 ? arguments[1] : std::string(), {}});
    if (arguments.size() < 2) {
      std::cout << "own " << files.OwnFilePath() << std::endl;
      return 0;
    }
    win32::BcryptCryptography crypto;
    DocumentState state;
    LoadSettingsBlock(files, state);
    IdentifyFile(files, crypto, state);
    std::cout << "identity " << state.identity << std::endl;
    if (files.PreviousInstance(state.identity)) {
      std::cout << "running" << std::endl;
      return exit_status::kAlreadyRunning;
    }
    std::cout << "instance" << std::endl;
    while (std::getchar() != EOF) {
    }
    return 0;
  } catch (const Failure& f) {
    std::cout << "failure " << f.Number() << std::endl;
    return 1;
  }
}
