#pragma once

// The program's host on Qt 6: windows, controls, dialogs, the single-instance lock, files and the
// shell, all on the user-interface thread.

#include <QMargins>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "pdf_view.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "posix/posix_files.h"
#include "web_module.h"

namespace zarqenta::desktop {

class QtWindow;

class QtHost : public Host {
 public:
  QtHost();
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  bool PreviousInstance() override;
  void MessageBox(std::string_view text, int style,
                  std::optional<std::string_view> title = std::nullopt) override;
  std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) override;
  [[noreturn]] void EndProcess() override;

  void Start(Form& startup) override;
  void Show(Form& form) override;
  void Unload(Form& form) override;

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override;
  std::string WorkingFolder() override;
  void DeleteFile(const std::string& path) override;
  void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                 std::string_view address) override;

  // Runs a call into the program that comes from Qt (an event, a click, a key): a failure that
  // nothing in the program caught is reported, and the process ends with exit code 1. Failures
  // must never travel through Qt's event loop.
  void Dispatch(const std::function<void()>& call);
  // Reports a failure nothing caught and ends the process.
  [[noreturn]] void ReportUncaught(int number, const std::string& description);

  // Loaded windows.
  std::size_t WindowCount() const { return windows_.size(); }
  QtWindow* Find(const Form& form) const;

  FirstPaintReport& FirstPaint() { return firstPaint_; }
  WebModule& Web() { return web_; }

  // The frame the window manager last put around a window with (or without) a control box;
  // empty until one was seen.
  QMargins KnownFrame(bool controlBox) const { return frames_[controlBox ? 1 : 0]; }
  void RememberFrame(bool controlBox, QMargins frame) { frames_[controlBox ? 1 : 0] = frame; }

 private:
  WebModule web_;  // before the windows: their web views go first
  posix::PosixFiles files_;
  std::optional<posix::FileLock> instanceLock_;
  std::vector<std::unique_ptr<QtWindow>> windows_;  // loaded, in load order
  std::vector<std::unique_ptr<QtWindow>> leaving_;  // unloaded; their widgets go soon
  FirstPaintReport firstPaint_;
  QMargins frames_[2];
  // The context of the host's queued calls: they go with the host.
  std::unique_ptr<QObject> context_;
};

}  // namespace zarqenta::desktop
