// The viewer module's bytes, carried in the executable (its path comes from the build) in a
// section the system does not load, ".zarqenta.viewer", which the linker places after every
// loaded segment. The module is read from the executable's own file: a file cut inside it is
// found short before a byte of it is used, where a module in a loaded segment would have taken
// the loaded segments after it beyond the file's end, and the system would kill the process as
// it starts, saying nothing.

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "module_loader.h"

#ifndef ZARQENTA_VIEWER_MODULE
#error "ZARQENTA_VIEWER_MODULE must name the built viewer module"
#endif

asm(".section .zarqenta.viewer,\"\",@progbits\n"
    ".incbin \"" ZARQENTA_VIEWER_MODULE
    "\"\n"
    ".previous\n");

namespace zarqenta::launcher {

namespace {

constexpr char kSectionName[] = ".zarqenta.viewer";

// Whether `size` bytes at `offset` lie inside a file of `fileSize` bytes, without wrapping.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = pread(fd, bytes + have, size - have, static_cast<off_t>(offset + have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    have += static_cast<std::size_t>(got);
  }
  return true;
}

// Where the module's section lies in the file, checked against the file's size; false, with
// the reason, when the headers that lead to it or its bytes are not all there.
bool FindModule(int fd, std::uint64_t fileSize, std::uint64_t& offset, std::uint64_t& size,
                std::string& why) {
  Elf64_Ehdr header{};
  if (!Inside(0, sizeof header, fileSize) || !ReadAt(fd, 0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
    why = "its program's headers are not all there";
    return false;
  }
  const std::uint64_t tableSize = std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!Inside(header.e_shoff, tableSize, fileSize) ||
      !ReadAt(fd, header.e_shoff, sections.data(), tableSize)) {
    why = "its program's section headers are not all there";
    return false;
  }
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size > (1u << 20) || !Inside(names.sh_offset, names.sh_size, fileSize)) {
    why = "its program's section names are not all there";
    return false;
  }
  std::vector<char> text(names.sh_size + 1, '\0');
  if (!ReadAt(fd, names.sh_offset, text.data(), names.sh_size)) {
    why = "its program's section names can't be read";
    return false;
  }
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size ||
        std::strcmp(text.data() + section.sh_name, kSectionName) != 0) {
      continue;
    }
    if (!Inside(section.sh_offset, section.sh_size, fileSize)) {
      why = "the viewer it carries is cut short";
      return false;
    }
    offset = section.sh_offset;
    size = section.sh_size;
    return true;
  }
  why = "it carries no viewer";
  return false;
}

}  // namespace

std::optional<std::span<const unsigned char>> EmbeddedViewerModule(std::string& why) {
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("its program can't be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  if (fstat(fd, &st) != 0 || st.st_size < 0 ||
      !FindModule(fd, static_cast<std::uint64_t>(st.st_size), offset, size, why)) {
    if (why.empty()) why = std::string("its program can't be read: ") + std::strerror(errno);
    close(fd);
    return std::nullopt;
  }
  // Mapped for the run, from the page the module starts in: every byte of it is in the file.
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset - offset % page;
  void* mapped =
      mmap(nullptr, size + (offset - start), PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  close(fd);
  if (mapped == MAP_FAILED) {
    why = std::string("the viewer it carries can't be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  return std::span<const unsigned char>(
      static_cast<const unsigned char*>(mapped) + (offset - start), size);
}

}  // namespace zarqenta::launcher
