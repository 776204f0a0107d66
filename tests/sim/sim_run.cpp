#include "sim/sim_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "container/extraction.h"

namespace zarqenta::sim {

using testing_support::Lower;

SimRun::SimRun(const std::vector<brand::Setting>& settings) : SimRun(BrandedBytes(settings)) {}

SimRun::SimRun(const std::vector<std::uint8_t>& ownFile)
    : ownFile_(folder_.Path() + "/Manual.exe"),
      workFolder_(folder_.Path() + "/work"),
      host(ownFile_, workFolder_),
      program(host.Parts()) {
  testing_support::WriteFile(ownFile_, ownFile);
  identity_ = IdentityOf(host, host.Crypto());
}

void SimRun::Start() {
  program.document = ReadStartSettings(host);
  host.Start(program.startup);
}

std::string IdentityOf(FileSystem& files, Cryptography& crypto) {
  try {
    DocumentState probe;
    LoadSettingsBlock(files, probe);
    IdentifyFile(files, crypto, probe);
    return probe.identity;
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace zarqenta::sim
