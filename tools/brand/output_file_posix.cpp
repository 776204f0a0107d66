#include <signal.h>
#include <sys/stat.h>

#include <optional>

#include "brand/output_file.h"
#include "posix/abnormal_end.h"
#include "posix/atomic_output.h"

namespace zarqenta::brand {

namespace {

// SIGINT, SIGTERM and SIGHUP held back while the temporary file is made and registered for
// deletion, so that none can end the tool in between; one that came meanwhile arrives after.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Forgets the temporary file's path once the output is renamed or removed; made before the
// output and so gone after it.
struct ForgetAtEnd {
  ForgetAtEnd() = default;
  ForgetAtEnd(const ForgetAtEnd&) = delete;
  ForgetAtEnd& operator=(const ForgetAtEnd&) = delete;
  ~ForgetAtEnd() { posix::ForgetAbnormalEndPaths(); }
};

mode_t ExecutableMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0777 & ~mask;
}

}  // namespace

struct OutputFile::System {
  ForgetAtEnd forget;
  std::optional<posix::AtomicOutput> out;
};

OutputFile::OutputFile(const std::string& output) : system_(std::make_unique<System>()) {
  const SignalsHeld held;
  system_->out.emplace(output);
  posix::DeleteAtAbnormalEnd(system_->out->TemporaryPath());
  posix::DeleteAtSignalsAndExit();
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  system_->out->Write(bytes);
}

void OutputFile::CopyFrom(const InputFile& from, const std::string& fromPath, std::int64_t size,
                          const std::function<void(std::span<const std::uint8_t>)>& seen) {
  system_->out->CopyFrom(static_cast<int>(from.NativeHandle()), fromPath, size, seen);
}

void OutputFile::Commit() {
  system_->out->Commit(ExecutableMode());
}

}  // namespace zarqenta::brand
