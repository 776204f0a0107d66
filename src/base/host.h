#pragma once

// Everything the platform supplies to the program, in parts by concern. Every call is on
// the user-interface thread. A platform implements the parts a run needs: the desktop and the
// simulated host all of them, handed out together as a `Host`; a host that only reads branded
// files just the file system. Code that needs one part takes that part alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunk_digests.h"
#include "base/cryptography.h"
#include "base/design.h"
#include "base/failure.h"
#include "base/files.h"
#include "base/secret.h"
#include "base/value.h"
#include "base/window.h"

namespace zarqenta {

// Message box styles.
inline constexpr int kInformation = 64;
inline constexpr int kCritical = 16;
inline constexpr int kExclamation = 48;

inline constexpr std::string_view kApplicationTitle = "Zarqenta";

// What a copy of the document is checked against: the hash it is fed to, and the digest it
// must give. No hash: no check. With the document's chunk digests too (an older file has none),
// each chunk is checked as soon as it is copied, and whoever reads the document's region before
// the copy is done checks each chunk it reads (`crypto`, the platform's, hashes them).
struct DigestCheck {
  std::unique_ptr<Cryptography::ContentHash> hash;
  Cryptography::ContentDigest expected{};
  std::shared_ptr<const ChunkDigests> chunks;
  Cryptography* crypto = nullptr;
};

// Copies `size` bytes of kOwnFile from `position` to the start of kWorkingCopy a bounded
// chunk at a time, feeding each to the check's hash (and its chunk check); fails with 321 when
// a chunk or the whole digest differs.
void CopyHashed(Files& files, std::int64_t position, std::int64_t size, DigestCheck& check);

// Files: the program's own file, the working-copy folder, files by number.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Files& FileTable() = 0;
  // The path that opens the program's own file.
  virtual std::string OwnFilePath() = 0;
  // The private folder for the working copy of the file with this identity (FileIdentity): a
  // folder of its own inside the first working folder whose file system has room for
  // `bytesNeeded` more bytes, created when missing, checked and made private. The path ends
  // with "/". Fails with 75 when no working folder is safe to use, 61 when none has room.
  virtual std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) = 0;
  // Removes the working copies that no run holds any longer (left by a run that was killed),
  // in every working folder.
  virtual void RemoveLeftCopies() = 0;
  // Deletes the file should the process end otherwise than through the program's own unload:
  // told to end, the display gone, a failure nothing caught, a document the PDF engine hangs
  // on.
  virtual void DeleteAtAbnormalEnd(const std::string& path) = 0;
  // Fails when the file is missing (53) or may not be removed (70).
  virtual void DeleteFile(const std::string& path) = 0;

  // The private folder, as WorkingFolder gives one, for a copy that must never reach a disk (a
  // decrypted document): only a folder on a file system held in memory. Fails with 1003 when
  // none has room, 75 when none is safe to use. This default knows of no such folder.
  virtual std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
    (void)identity;
    (void)bytesNeeded;
    throw Failure(err::kNoMemoryFolder);
  }

  // Fills the working copy at `path`, open as kWorkingCopy for writing and locked, with `size`
  // bytes of the own file (open as kOwnFile) from 1-based `position`, cuts it to that length
  // and turns its lock shared. With a digest to check, the bytes are hashed as they are
  // copied, and a copy whose digest differs fails with 321. A platform may finish the writing
  // in the background, showing the document from the own file's region meanwhile; a failure
  // found then ends the run with its message and deletes the copy. This default does it all at
  // once.
  virtual void FillWorkingCopy(const std::string& path, std::int64_t position, std::int64_t size,
                               DigestCheck check) {
    (void)path;
    Files& files = FileTable();
    if (check.hash) {
      CopyHashed(files, position, size, check);
    } else {
      files.CopyBytes(kOwnFile, position, size, kWorkingCopy, 1);
    }
    // A longer working copy left from an earlier run loses its tail: the file is the document.
    files.SetLength(kWorkingCopy, size);
    files.ShareLock(kWorkingCopy);
  }
  // Stops a fill left to the background, and waits for it, before the working copy goes.
  virtual void StopFillingWorkingCopy() {}
};

// How an input prompt's field shows what is typed: as typed, or masked.
enum class Echo { Normal, Masked };

// Modal dialogs.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One OK button; untitled shows the application title.
  virtual void MessageBox(std::string_view text, int style,
                          std::optional<std::string_view> title = std::nullopt) = 0;
  // One text field shown as `echo` asks, OK and Cancel; Cancel or closing gives empty text.
  virtual std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) = 0;
  // A short note for the reader over the form's window that asks nothing and goes by itself:
  // why a key the reader pressed did nothing.
  virtual void ShowNote(Form& form, std::string_view text) = 0;
  // One masked field, OK and Cancel, for a password: what was typed comes as a Secret, and the
  // dialog's own copies are overwritten before it goes. Cancel or closing gives an empty one.
  virtual Secret PasswordPrompt(std::string_view prompt, std::string_view title) = 0;
};

// The windows of the program's forms.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Start-up: creates the start-up window, runs its Load, then shows it if still loaded.
  virtual void Start(Form& startup) = 0;
  // Creates the form's single window if needed, runs Load, shows it non-modally without owner
  // and raises the first Resize.
  virtual void Show(Form& form) = 0;
  // Runs Unload, then removes the window. Unloaded within its own Load, it is never shown.
  // When no window is left the process ends with exit status 0.
  virtual void Unload(Form& form) = 0;
  // The part of the screen windows may take (the desktop's panels left out), in twips.
  virtual Extent AvailableScreen() = 0;
};

// The process among others: other instances, its end, and what it hands to the desktop.
class Process {
 public:
  virtual ~Process() = default;
  // Whether another instance is showing the file with this identity; the first call makes
  // this process the instance when none is.
  virtual bool PreviousInstance(std::string_view identity) = 0;
  // Brings the other instance's window to the front, through the desktop's usual request.
  virtual void RaisePreviousInstance() = 0;
  // The local date and time now.
  virtual Date Now() = 0;
  // Ends the process at once with the exit status (base/exit_status.h); no unload handling
  // runs and nothing after the call runs.
  [[noreturn]] virtual void EndProcess(int exitStatus) = 0;
  // Opens an address in the desktop's default handler. Only web addresses (IsWebAddress) are
  // opened; anything else is ignored. The result is not reported.
  virtual void ShellOpen(std::int64_t ownerWindow, std::string_view verb,
                         std::string_view address) = 0;
};

// Where a reader left a file: its page (1-based) and zoom (percent).
struct ReadingPlace {
  std::int32_t page = 1;
  double zoom = 100;
  bool operator==(const ReadingPlace&) const = default;
};

// A publisher's key a reader has opened signed files under, and the captions those files had.
// What is remembered is bounded: the keys (the one seen longest ago goes first), the names
// under one key (likewise), and the bytes of a name (a longer one is remembered by its start).
inline constexpr std::size_t kMostSeenPublishers = 256;
inline constexpr std::size_t kMostNamesPerPublisher = 64;
inline constexpr std::size_t kMostNameBytes = 512;
struct SeenPublisher {
  std::string key;  // the public key, 64 lower-case hexadecimal digits
  std::vector<std::string> captions;
  bool operator==(const SeenPublisher&) const = default;
};

// What the platform keeps for the reader between runs: the place each file was left at, by the
// file's identity and nothing else, the publishers' keys seen (startup/seen_publishers.h says
// what goes in), and the reader's own preferences. Nothing here fails: a place or a key that
// can't be read is none, one that can't be kept is lost.
class ReaderState {
 public:
  virtual ~ReaderState() = default;
  virtual std::optional<ReadingPlace> RecallPlace(std::string_view identity) = 0;
  virtual void KeepPlace(std::string_view identity, const ReadingPlace& place) = 0;
  // Every publisher remembered, the one seen longest ago first.
  virtual std::vector<SeenPublisher> RecallPublishers() = 0;
  // Replaces what is remembered with `publishers`, kept in that order.
  virtual void KeepPublishers(const std::vector<SeenPublisher>& publishers) = 0;
  // Whether the reader lets files open where they were left (names.h, preference::kResume).
  virtual bool ReaderResumes() = 0;
};

// The whole platform, as one run of the viewer uses it: its parts, each an object of its own.
// Which object stands for each part is fixed when the platform is put together, so the parts are
// handed out as plain references; whoever puts them together keeps them alive for the run.
struct Host {
  FileSystem& files;
  Dialogs& dialogs;
  WindowSystem& windows;
  Process& process;
  Cryptography& crypto;
  ReaderState& reader;
};

}  // namespace zarqenta
