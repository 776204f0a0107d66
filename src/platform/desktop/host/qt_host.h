#pragma once

// The program's host on Qt 6: it ties the windows, the dialogs, the single-instance lock, files
// and the shell together, all on the user-interface thread.

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "bench/first_paint_report.h"
#include "document/working_copy_fill.h"
#include "engine/engine_watchdog.h"
#include "host/font_warm_up.h"
#include "host/window_frame.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "posix/posix_files.h"
#include "posix/reading_places.h"
#include "posix/sodium_cryptography.h"
#include "web/web_module.h"

namespace zarqenta::desktop {

class QtWindow;

// The host's choices that differ between its programs and its tests.
struct HostOptions {
  // How long one call into the PDF engine may hold the user-interface thread before the run
  // ends with the message for a document too slow (slow_document.h).
  std::chrono::milliseconds engineBound = std::chrono::seconds(10);
  // How often a shown document's engine is asked a question that takes no time, to find it held
  // by the PDF view's render worker (pdf_control.h).
  std::chrono::milliseconds engineProbeInterval = std::chrono::seconds(1);
  // The first-paint report's setting (first_paint_report.h); only the benchmark's variant gives
  // one.
  const char* firstPaintSetting = nullptr;
  // The web engine, when main() had to prepare it before QApplication (an embedded splash
  // page); else the host makes its own.
  std::unique_ptr<WebViews> web = nullptr;
  // The font configuration being read meanwhile, waited for before a window is first shown;
  // none when the host is to read it itself.
  FontWarmUp* fonts = nullptr;
  // The branded file the program reads: its own when empty (open_request.h).
  std::string ownFile = {};
};

class QtHost : public Host {
 public:
  explicit QtHost(HostOptions options = {});
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  bool PreviousInstance(std::string_view identity) override;
  void RaisePreviousInstance() override;
  Date Now() override;
  void MessageBox(std::string_view text, int style,
                  std::optional<std::string_view> title = std::nullopt) override;
  std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) override;
  // Over the form's PDF view; a window without one shows it as a message box.
  void ShowNote(Form& form, std::string_view text) override;
  Secret PasswordPrompt(std::string_view prompt, std::string_view title) override;
  [[noreturn]] void EndProcess(int exitStatus) override;

  void Start(Form& startup) override;
  void Show(Form& form) override;
  void Unload(Form& form) override;
  Extent AvailableScreen() override;

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override;
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  void RemoveLeftCopies() override;
  void DeleteAtAbnormalEnd(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  // The copy is written by a thread of its own; until it goes, the PDF control reads the
  // document from the own file's region. A copy that fails ends the run with its message.
  // A digest to check is checked in that same thread, as the bytes are copied.
  void FillWorkingCopy(const std::string& path, std::int64_t position, std::int64_t size,
                       DigestCheck check) override;
  void StopFillingWorkingCopy() override;
  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override {
    return crypto_.GenericHash(parts);
  }
  std::unique_ptr<ContentHash> StartContentHash() override { return crypto_.StartContentHash(); }
  std::unique_ptr<StreamDecryption> StartDecryption(const Secret& password,
                                                    std::span<const std::uint8_t> salt,
                                                    KeyLimits limits,
                                                    std::span<const std::uint8_t> header) override {
    return crypto_.StartDecryption(password, salt, limits, header);
  }
  bool SignatureHolds(std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature,
                      std::span<const std::uint8_t> publicKey) override {
    return crypto_.SignatureHolds(message, signature, publicKey);
  }
  void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                 std::string_view address) override;
  std::optional<ReadingPlace> RecallPlace(std::string_view identity) override;
  void KeepPlace(std::string_view identity, const ReadingPlace& place) override;
  bool ReaderResumes() override;

  // Loaded windows.
  std::size_t WindowCount() const { return windows_.size(); }
  QtWindow* Find(const Form& form) const;

 private:
  void EndForFailedFill(int failureNumber);
  void EndForLostWebEngine();

  std::unique_ptr<WebViews> web_;  // before the windows: their web views go first
  EngineWatchdog watchdog_;        // likewise: the windows' PDF views are watched until they go
  posix::PosixFiles files_;
  posix::SodiumCryptography crypto_;
  std::optional<posix::FileLock> instanceLock_;
  std::string instanceLockPath_;
  std::chrono::milliseconds engineProbeInterval_;
  FontWarmUp* fonts_;
  std::string ownFile_;
  FirstPaintReport firstPaint_;
  posix::ReadingPlaces places_;
  KnownFrames frames_;
  std::vector<std::unique_ptr<QtWindow>> windows_;  // loaded, in load order
  std::vector<std::unique_ptr<QtWindow>> leaving_;  // unloaded; their widgets go soon
  // The context of the host's queued calls: they go with the host.
  std::unique_ptr<QObject> context_;
  // Last: it stops before anything it calls on goes; the PDF controls read the copy being
  // filled through its regions.
  WorkingCopyFill fill_;
};

}  // namespace zarqenta::desktop
