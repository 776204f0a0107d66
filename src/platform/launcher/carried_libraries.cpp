/*
 * Finds a region of compressed libraries behind the running executable's image, unpacks it into a
 * private cache folder and loads the libraries from there with dlopen. The folder is named after a
 * digest of the region's manifest, so a later start finds it again, digests its files and unpacks
 * only when something differs. A web process that is handed the folder in its environment checks
 * and loads only the program's own libraries and never unpacks. Helpers leave the reason for a
 * failure in why, while damage to the region is thrown as CarriedError and turned into such a
 * reason at the entry point.
 */
#include "carried_libraries.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <lzma.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "container/carried_libraries.h"
#include "container/content_digests.h"
#include "container/viewer_image.h"

namespace zarqenta::launcher {

namespace {

// 1 MiB, the most that is read, decompressed or digested in one step, so memory use does not grow
// with the size of a library.
constexpr std::size_t kChunk = 1 << 20;

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // The swap hands the old descriptor to the temporary, which closes it as it goes. OpenBelow
  // relies on this: the parent folder stays open until the child has been opened through it.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Reads errno, so it has to be called before another system call can change it.
std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Fills the whole span or fails. A short read goes on where it stopped (60 of 100 bytes, then the
// other 40), and the end of the file before that is a failure. It leaves the descriptor's own
// position alone.
bool ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes at the descriptor's own position, so successive calls append; Unpack builds a file chunk
// by chunk this way.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The region of the executable's own file, when it carries one.
struct Region {
  // Kept open from the first check to the unpacking, so that the bytes unpacked come from the same
  // file the header was read from.
  Fd file;
  std::uint64_t start = 0;
  CarriedHeader header;
  std::string manifest;
  std::vector<CarriedFile> files;
};

// Fails with CarriedError for a region that is there but damaged.
std::optional<Region> ReadRegion() {
  Region region;
  // This link leads to the file being run even after it has been renamed or deleted.
  region.file = Fd(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!region.file.ok() || fstat(region.file.get(), &st) != 0) {
    throw CarriedError(Errno("the program's own file can't be read"));
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const int fd = region.file.get();
  ViewerImage image;
  try {
    // The reader reports through ImageError, the one type caught below, so a failed read and a
    // malformed image both end as CarriedError.
    image = ReadViewerImage(size, [fd](std::uint64_t offset, std::span<std::uint8_t> out) {
      if (!ReadAt(fd, offset, out)) throw ImageError("the file can't be read");
    });
  } catch (const ImageError& e) {
    throw CarriedError(std::string("the program's own image can't be read: ") + e.what());
  }
  region.start = CarriedRegionStart(image.imageEnd);
  std::array<std::uint8_t, kCarriedHeaderBytes> header{};
  // A file that ends before a whole header could fit carries nothing, which is no error. The start
  // is compared first because the unsigned subtraction would wrap if it lay beyond the end.
  if (region.start > size || size - region.start < header.size()) return std::nullopt;
  if (!ReadAt(fd, region.start, header)) throw CarriedError("the region can't be read");
  const std::optional<CarriedHeader> read = ReadCarriedHeader(header);
  if (!read) return std::nullopt;
  region.header = *read;
  // From here on a header has been recognised, so a shortfall is damage and throws, where the
  // returns above mean that nothing is carried.
  if (region.header.regionSize > size - region.start) {
    throw CarriedError("the carried libraries are cut short");
  }
  region.manifest.resize(region.header.manifestSize);
  if (!ReadAt(fd, region.start + kCarriedHeaderBytes,
              std::span(reinterpret_cast<std::uint8_t*>(region.manifest.data()),
                        region.manifest.size()))) {
    throw CarriedError("the manifest can't be read");
  }
  region.files = ParseCarriedManifest(region.manifest);
  return region;
}

// A different manifest gives a different name, so files carrying different libraries unpack side
// by side and never replace each other's folder.
std::string FolderName(const std::string& manifest) {
  std::array<std::uint8_t, 32> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                     nullptr, 0);
  return DigestHex(digest);
}

// A folder of the reader's own, 0700, made when it is not there, opened without following a
// link; the reason in `why` when it is anything else.
Fd OwnFolder(int parent, const char* name, const std::string& shown, std::string& why) {
  // An entry that exists already is accepted here, whatever it is; the open and the owner and mode
  // tests below decide whether it will do.
  if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
    why = Errno(shown + " can't be made");
    return Fd();
  }
  Fd folder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder.ok() || fstat(folder.get(), &st) != 0) {
    why = Errno(shown + " can't be opened (a link is not followed)");
    return Fd();
  }
  // No bit for group or others may be set: 0700 passes, while 0750 leaves 050 under the mask and
  // is refused.
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    why = shown + " is not the reader's own folder (0700)";
    return Fd();
  }
  return folder;
}

// The cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache; the reader's and
// writable by no one else.
Fd CacheFolder(std::string& path, std::string& why) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    path = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      why = "no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path";
      return Fd();
    }
    path = std::string(home) + "/.cache";
  }
  // Makes the last folder of the path only; when its parent is missing too, this fails with that
  // reason.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = Errno(path + " can't be made");
    return Fd();
  }
  // The cache folder itself may be a link, unlike the folders made below it.
  Fd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!folder.ok() || fstat(folder.get(), &st) != 0) {
    why = Errno(path + " can't be opened");
    return Fd();
  }
  // Looser than OwnFolder, since others may read here: 0755 passes, 0775 leaves 020 under the mask
  // and is refused.
  if (st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    why = path + " is not the reader's own folder, or others may write to it";
    return Fd();
  }
  return folder;
}

// A file below `folder` by its relative path, no link followed on the way.
Fd OpenBelow(int folder, const std::string& path, int flags, mode_t mode = 0) {
  // A duplicate, so that the loop can replace and close it while the caller's folder stays open.
  // For a/b/c.so the loop opens a, then b inside it, and the last line opens c.so inside b.
  Fd at(dup(folder));
  std::size_t from = 0;
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
    const std::string part = path.substr(from, slash - from);
    // The result is ignored because an earlier file may have made the folder already; if it is
    // really missing, the open that follows fails.
    if ((flags & O_CREAT) != 0) mkdirat(at.get(), part.c_str(), 0700);
    at = Fd(openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!at.ok()) return Fd();
  }
  return Fd(openat(at.get(), path.substr(from).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

// Why the file below `folder` is not the one carried, or nothing when it is: there, the
// reader's, a regular file of its size and digest.
std::optional<std::string> NotIntact(int folder, const CarriedFile& file,
                                     std::vector<std::uint8_t>& buffer) {
  const Fd fd = OpenBelow(folder, file.path, O_RDONLY);
  struct stat st {};
  // The size is compared before any digesting, so a truncated file is refused without being read.
  if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      static_cast<std::uint64_t>(st.st_size) != file.size) {
    return file.path + " is missing or not as unpacked";
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, file.digest.size());
  for (std::uint64_t at = 0; at < file.size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file.size - at));
    if (!ReadAt(fd.get(), at, std::span(buffer).first(n))) return file.path + " can't be read";
    crypto_generichash_update(&state, buffer.data(), n);
    at += n;
  }
  std::array<std::uint8_t, 32> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  if (digest != file.digest) return file.path + " is not the file carried (its digest differs)";
  return std::nullopt;
}

// Whether every file below `folder` is the one carried; checked on a few threads, the largest
// files first, as each start waits for it.
bool Intact(int folder, const std::vector<CarriedFile>& files, std::string& why) {
  // Pointers into the caller's list, valid throughout because the list is not changed and the
  // helpers are joined before the return.
  std::vector<const CarriedFile*> order;
  for (const CarriedFile& file : files) order.push_back(&file);
  std::sort(order.begin(), order.end(),
            [](const CarriedFile* a, const CarriedFile* b) { return a->size > b->size; });
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::optional<std::string> first;
  const auto check = [&] {
    std::vector<std::uint8_t> buffer(kChunk);
    // Each thread takes the next index in one atomic step, so no file is checked twice, and a
    // thread that finishes early simply takes more.
    for (std::size_t i; (i = next++) < order.size();) {
      if (std::optional<std::string> problem = NotIntact(folder, *order[i], buffer)) {
        const std::lock_guard<std::mutex> held(lock);
        if (!first) first = std::move(problem);
        // Moves the counter past the end, so the other threads stop after the file they are on.
        // Only the first problem is kept.
        next = order.size();
      }
    }
  };
  // The count may be 0 when it is unknown, which becomes 1: no helper, and the calling thread does
  // it all. With 16 processors it is 4, three helpers and the caller.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> helpers;
  for (unsigned n = 1; n < threads; ++n) helpers.emplace_back(check);
  check();
  for (std::thread& helper : helpers) helper.join();
  if (first) why = *first;
  return !first;
}

// Everything below `name` in `parent`, then the folder itself.
void RemoveTree(int parent, const char* name) {
  // A link or a plain file fails to open here and so is never descended into. A name that does not
  // exist passes through without effect, so callers need not look first.
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    DIR* dir = fdopendir(fd);
    if (dir != nullptr) {
      std::vector<std::string> entries;
      // The names are collected before anything is removed, because deleting entries while reading
      // a folder can disturb the listing.
      while (const dirent* entry = readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") entries.emplace_back(entryName);
      }
      for (const std::string& entry : entries) {
        // Tried as a file first, which removes a link itself and not its target; a folder refuses
        // this and is emptied by the recursion.
        if (unlinkat(dirfd(dir), entry.c_str(), 0) != 0) RemoveTree(dirfd(dir), entry.c_str());
      }
      // Closes fd as well, which belongs to the stream once fdopendir has succeeded; only the
      // other branch closes it directly.
      closedir(dir);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

// Unpacks the region's files into `folder`, each checked against its digest as it is written.
bool Unpack(const Region& region, int folder, std::string& why) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) {
    why = "the decompressor can't be started";
    return false;
  }
  // Frees the decoder's memory on every way out of the function.
  struct Ending {
    lzma_stream* s;
    ~Ending() { lzma_end(s); }
  } ending{&stream};
  std::vector<std::uint8_t> in(kChunk);
  std::vector<std::uint8_t> out(kChunk);
  // The files lie behind the manifest as one compressed stream, back to back in manifest order.
  // Decoder and input therefore carry over from one file to the next, and the loop has to keep
  // that order.
  std::uint64_t next = region.start + kCarriedHeaderBytes + region.header.manifestSize;
  const std::uint64_t end = region.start + region.header.regionSize;
  bool inputDone = false;
  lzma_ret status = LZMA_OK;
  for (const CarriedFile& file : region.files) {
    // O_EXCL demands a new file, so a path listed twice in the manifest fails here instead of
    // overwriting the first.
    const Fd fd = OpenBelow(folder, file.path, O_WRONLY | O_CREAT | O_EXCL, 0700);
    if (!fd.ok()) {
      why = Errno(file.path + " can't be written");
      return false;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, file.digest.size());
    // A file of size 0 skips the loop: it is created empty and the digest of no bytes is compared.
    for (std::uint64_t left = file.size; left > 0;) {
      if (stream.avail_in == 0 && !inputDone) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - next));
        if (!ReadAt(region.file.get(), next, std::span(in).first(n))) {
          why = "the carried libraries can't be read";
          return false;
        }
        next += n;
        inputDone = next == end;
        stream.next_in = in.data();
        stream.avail_in = n;
      }
      // Never asks for more than the file still lacks, so the next file's bytes stay in the
      // decoder. A file of 2.5 MiB asks for 1, 1 and at last 0.5 MiB.
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
      stream.next_out = out.data();
      stream.avail_out = want;
      status = lzma_code(&stream, inputDone ? LZMA_FINISH : LZMA_RUN);
      const std::size_t made = want - stream.avail_out;
      // Getting no output is normal while input remains. It is damage once the stream has ended or
      // all input is used up, as this file still lacks bytes and the loop would never finish.
      if ((status != LZMA_OK && status != LZMA_STREAM_END) ||
          (made == 0 && (status == LZMA_STREAM_END || (inputDone && stream.avail_in == 0)))) {
        why = "the carried libraries are damaged (they don't decompress)";
        return false;
      }
      crypto_generichash_update(&state, out.data(), made);
      if (!WriteAll(fd.get(), std::span(out).first(made))) {
        why = Errno(file.path + " can't be written");
        return false;
      }
      left -= made;
    }
    std::array<std::uint8_t, 32> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    if (digest != file.digest) {
      why = file.path + " is not the file carried (its digest differs)";
      return false;
    }
  }
  return true;
}

// The unpacked folder's path, checked, unpacked first when it is missing or not intact.
std::optional<std::string> ReadyFolder(const Region& region, const std::string& name,
                                       std::string& why) {
  std::string cachePath;
  const Fd cache = CacheFolder(cachePath, why);
  if (!cache.ok()) return std::nullopt;
  const Fd own = OwnFolder(cache.get(), "zarqenta", cachePath + "/zarqenta", why);
  if (!own.ok()) return std::nullopt;
  const std::string libsPath = cachePath + "/zarqenta/libs";
  const Fd libs = OwnFolder(own.get(), "libs", libsPath, why);
  if (!libs.ok()) return std::nullopt;
  const std::string path = libsPath + "/" + name;

  std::string notIntact;
  {
    Fd present(openat(libs.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (present.ok()) {
      // Opened again through OwnFolder for its owner and mode tests. A folder that fails them, or
      // whose files differ, does not end the start; a fresh copy is unpacked instead.
      present = OwnFolder(libs.get(), name.c_str(), path, why);
      if (present.ok() && Intact(present.get(), region.files, notIntact)) return path;
    }
  }
  // Unpacked beside it under a name of this process's own, then put in its place at once, so
  // that another start never sees a folder half written.
  const std::string fresh = name + ".new-" + std::to_string(getpid());
  // Clears what an earlier process with the same number may have left when it ended midway; its
  // files would make the O_EXCL opens fail.
  RemoveTree(libs.get(), fresh.c_str());
  const Fd folder = OwnFolder(libs.get(), fresh.c_str(), libsPath + "/" + fresh, why);
  if (!folder.ok()) return std::nullopt;
  if (!Unpack(region, folder.get(), why)) {
    RemoveTree(libs.get(), fresh.c_str());
    return std::nullopt;
  }
  // Renaming onto a folder that holds files fails, so failure here usually means that the name is
  // taken, by a damaged copy or by another start that was quicker.
  if (renameat(libs.get(), fresh.c_str(), libs.get(), name.c_str()) != 0) {
    // One that is not intact goes; one another start put there meanwhile is taken if intact.
    const std::string old = name + ".old-" + std::to_string(getpid());
    Fd present(openat(libs.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (present.ok() && Intact(present.get(), region.files, notIntact)) {
      RemoveTree(libs.get(), fresh.c_str());
      return path;
    }
    if (renameat(libs.get(), name.c_str(), libs.get(), old.c_str()) == 0) {
      RemoveTree(libs.get(), old.c_str());
    } else {
      unlinkat(libs.get(), name.c_str(), 0);  // not a folder: a file or a link in its place
    }
    // The last attempt. The reason is taken before the clean-up, which would change errno.
    if (renameat(libs.get(), fresh.c_str(), libs.get(), name.c_str()) != 0) {
      why = Errno(path + " can't be put in place");
      RemoveTree(libs.get(), fresh.c_str());
      return std::nullopt;
    }
  }
  return path;
}

// Loads in the order of the manifest. A library already loaded meets the need of a later one that
// names it, and RTLD_GLOBAL offers its symbols to those that follow. The handles are not kept, so
// nothing is unloaded again.
bool LoadAll(const Region& region, const std::string& folder, bool ownOnly, std::string& why) {
  for (const CarriedFile& file : region.files) {
    const bool load = file.kind == CarriedFile::Kind::kOwnLibrary ||
                      (!ownOnly && file.kind == CarriedFile::Kind::kLibrary);
    if (!load) continue;
    const std::string path = folder + "/" + file.path;
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
      const char* error = dlerror();
      why = error != nullptr ? error : path + " can't be loaded";
      return false;
    }
  }
  return true;
}

// Qt's plugins looked for in the unpacked folder first, then where the reader said.
void PointQtAt(const std::string& folder) {
  // With the reader's value B and the carried path A the result is A:B, so the carried plugins,
  // which match the carried Qt, are found first.
  std::string plugins = CarriedPluginPath(folder);
  const char* given = std::getenv("QT_PLUGIN_PATH");
  if (given != nullptr && *given != '\0') plugins += std::string(":") + given;
  setenv("QT_PLUGIN_PATH", plugins.c_str(), 1);
  // The final 0 keeps a value the reader has set, unlike the two calls around it, which overwrite.
  setenv("QT_QPA_PLATFORM_PLUGIN_PATH", CarriedPlatformPluginPath(folder).c_str(), 0);
  setenv(kCarriedQtVariable, folder.c_str(), 1);
}

}  // namespace

bool LoadCarriedLibraries(std::string& why) {
  try {
    const std::optional<Region> region = ReadRegion();
    // Nothing carried counts as success: no library is loaded and the environment stays as it was.
    if (!region) return true;
    // Has to come before FolderName, the first to digest. A negative result alone is failure, as 1
    // means it was started already.
    if (sodium_init() < 0) {
      why = "libsodium can't be started";
      return false;
    }
    const std::string name = FolderName(region->manifest);
    const char* carried = std::getenv(kCarriedQtVariable);
    if (std::getenv("ZARQENTA_WEB_PROCESS") != nullptr && carried != nullptr) {
      // The viewer that started this process unpacked and checked the folder, and gave the
      // environment back as the reader had it (web/carried_qt.h).
      const std::string folder = carried;
      // The folder's last part must be the digest of this file's own manifest, which ties the
      // folder handed over to the libraries this executable carries.
      if (!folder.ends_with("/" + name)) {
        why = "the web process was given another file's libraries";
        return false;
      }
      const Fd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      std::vector<CarriedFile> own;
      for (const CarriedFile& file : region->files) {
        if (file.kind == CarriedFile::Kind::kOwnLibrary) own.push_back(file);
      }
      // Digests just the files this branch loads, which spares a web process from reading the
      // whole folder again.
      if (!opened.ok() || !Intact(opened.get(), own, why)) return false;
      return LoadAll(*region, folder, true, why);
    }
    const std::optional<std::string> folder = ReadyFolder(*region, name, why);
    if (!folder || !LoadAll(*region, *folder, false, why)) return false;
    // Qt reads these variables when it looks for plugins, so they must be set before the
    // application object is made. The threads of Intact are joined by now and cannot race with
    // setenv.
    PointQtAt(*folder);
    return true;
  } catch (const CarriedError& e) {
    why = std::string("the libraries this file carries can't be used: ") + e.what();
    return false;
  }
}

// The reason goes in unchanged, so it may be the dynamic loader's own wording.
std::string CarriedLibrariesMessage(const std::string& why) {
  return "This document can't be shown: the libraries it carries could not be made ready in "
         "your cache folder, so the viewer can't start.\n(" +
         why + ")";
}

}  // namespace zarqenta::launcher
