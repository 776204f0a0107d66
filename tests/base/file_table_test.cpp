#include "base/file_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"

namespace zarqenta {
namespace {

// A file in memory whose share lock fails as a system's may (Windows' second open, a flock
// that lets go of the old lock first).
class RefusingFile : public SystemFile {
 public:
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  void ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) override {
    std::copy_n(bytes_.begin() + offset, bytes.size(), bytes.begin());
  }
  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    const auto end = static_cast<std::size_t>(offset) + bytes.size();
    if (bytes_.size() < end) bytes_.resize(end);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
  }
  void SetLength(std::int64_t length) override { bytes_.resize(static_cast<std::size_t>(length)); }
  void ShareLock() override { throw Failure(err::kPermissionDenied); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class RefusingTable : public FileTable {
 protected:
  std::unique_ptr<SystemFile> OpenPath(const std::string&, FileMode) override {
    return std::make_unique<RefusingFile>();
  }
};

int FailureOf(auto call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.Number();
  }
  return 0;
}

// The working copy is never left open without its lock, whatever the system under the table.
TEST(FileTable, AShareLockThatFailsClosesTheNumber) {
  RefusingTable files;
  files.Open(kWorkingCopy, "copy", FileMode::Write);
  files.WriteBytes(kWorkingCopy, 1, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(FailureOf([&] { files.ShareLock(kWorkingCopy); }), err::kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { (void)files.Length(kWorkingCopy); }), err::kBadFileName);
  files.Open(kWorkingCopy, "copy", FileMode::Write);  // the number is free again
}

}  // namespace
}  // namespace zarqenta
