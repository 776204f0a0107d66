#pragma once

// The program's host on Qt 6: it ties the windows, the dialogs, the single-instance lock, files
// and the shell together, all on the user-interface thread.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "pdf_view.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "web_module.h"
#include "window_frame.h"

namespace zarqenta::desktop {

class QtWindow;

class QtHost : public Host {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  bool PreviousInstance(std::string_view identity) override;
  void RaisePreviousInstance() override;
  void MessageBox(std::string_view text, int style,
                  std::optional<std::string_view> title = std::nullopt) override;
  std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) override;
  [[noreturn]] void EndProcess(int exitStatus) override;

  void Start(Form& startup) override;
  void Show(Form& form) override;
  void Unload(Form& form) override;
  Extent AvailableScreen() override;

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override;
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  void RemoveLeftCopies() override;
  void DeleteAtAbnormalEnd(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override {
    return crypto_.GenericHash(parts);
  }
  void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                 std::string_view address) override;

  // Loaded windows.
  std::size_t WindowCount() const { return windows_.size(); }
  QtWindow* Find(const Form& form) const;

 private:
  WebModule web_;  // before the windows: their web views go first
  posix::PosixFiles files_;
  posix::SodiumCryptography crypto_;
  std::optional<posix::FileLock> instanceLock_;
  std::string instanceLockPath_;
  FirstPaintReport firstPaint_;
  KnownFrames frames_;
  std::vector<std::unique_ptr<QtWindow>> windows_;  // loaded, in load order
  std::vector<std::unique_ptr<QtWindow>> leaving_;  // unloaded; their widgets go soon
  // The context of the host's queued calls: they go with the host.
  std::unique_ptr<QObject> context_;
};

}  // namespace zarqenta::desktop
