// The files-by-number table every platform shares.

#include "base/file_table.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/failure.h"
#include "base/little_endian.h"

namespace zarqenta {

namespace {

inline constexpr int kHighestNumber = 255;
// The copy's buffer: the most memory a copy through the table takes.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// A 1-based position below 1: "Bad record number" (63).
void CheckFilePosition(std::int64_t position) {
  if (position < 1) throw Failure(err::kBadRecordNumber);
}

// A read of `count` bytes from 0-based `offset` of a file of `length` bytes that would pass its
// end: "Input past end of file" (62), checked before anything is allocated, so that a count
// from damaged data costs nothing.
void CheckReadInside(std::int64_t offset, std::uint64_t count, std::int64_t length) {
  if (offset > length || count > static_cast<std::uint64_t>(length - offset)) {
    throw Failure(err::kInputPastEnd);
  }
}

// A write of `count` bytes at 1-based `position` whose end no file position can hold: 75.
void CheckWriteEnd(std::int64_t position, std::uint64_t count) {
  if (count >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - (position - 1))) {
    throw Failure(err::kPathFileAccess);
  }
}

}  // namespace

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

FileTable::Entry& FileTable::EntryOf(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) throw Failure(err::kBadFileName);
  return it->second;
}

SystemFile& FileTable::Find(int number) {
  return *EntryOf(number).file;
}

void FileTable::Open(int number, const std::string& path, FileMode mode) {
  if (number < 1 || number > kHighestNumber || path.empty()) throw Failure(err::kBadFileName);
  if (open_.count(number) != 0) throw Failure(err::kFileAlreadyOpen);
  std::unique_ptr<SystemFile> file = OpenPath(path, mode);
  open_.emplace(number, Entry{std::move(file)});
}

void FileTable::Close(int number) {
  open_.erase(number);
}

std::int64_t FileTable::Length(int number) {
  return Find(number).Length();
}

std::int64_t FileTable::Position(int number) {
  return EntryOf(number).offset + 1;
}

void FileTable::Seek(int number, std::int64_t position) {
  Entry& entry = EntryOf(number);
  CheckFilePosition(position);
  entry.offset = position - 1;
}

std::int32_t FileTable::ReadInt32(int number) {
  return static_cast<std::int32_t>(LittleEndianU32(ReadBytes(number, 4), 0));
}

std::vector<std::uint8_t> FileTable::ReadBytes(int number, std::size_t count) {
  Entry& entry = EntryOf(number);
  CheckReadInside(entry.offset, count, entry.file->Length());
  std::vector<std::uint8_t> bytes(count);
  entry.file->ReadAt(entry.offset, bytes);
  entry.offset += static_cast<std::int64_t>(count);
  return bytes;
}

void FileTable::WriteBytes(int number, std::int64_t position, std::span<const std::uint8_t> bytes) {
  Entry& entry = EntryOf(number);
  CheckFilePosition(position);
  CheckWriteEnd(position, bytes.size());
  entry.file->WriteAt(position - 1, bytes);
  entry.offset = position - 1 + static_cast<std::int64_t>(bytes.size());
}

void FileTable::CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                          std::int64_t toPosition) {
  Entry& source = EntryOf(from);
  Entry& target = EntryOf(to);
  CheckFilePosition(fromPosition);
  CheckFilePosition(toPosition);
  if (count < 0) throw Failure(err::kInvalidCall);
  CheckReadInside(fromPosition - 1, static_cast<std::uint64_t>(count), source.file->Length());
  CheckWriteEnd(toPosition, static_cast<std::uint64_t>(count));
  Copy(*source.file, fromPosition - 1, *target.file, toPosition - 1, count);
  source.offset = fromPosition - 1 + count;
  target.offset = toPosition - 1 + count;
}

void FileTable::Copy(SystemFile& source, std::int64_t sourceOffset, SystemFile& target,
                     std::int64_t targetOffset, std::int64_t count) {
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyChunk)));
  for (std::int64_t done = 0; done < count;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size())));
    source.ReadAt(sourceOffset + done, {buffer.data(), n});
    target.WriteAt(targetOffset + done, {buffer.data(), n});
    done += static_cast<std::int64_t>(n);
  }
}

void FileTable::SetLength(int number, std::int64_t length) {
  SystemFile& file = Find(number);
  if (length < 0) throw Failure(err::kInvalidCall);
  file.SetLength(length);
}

void FileTable::ShareLock(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) throw Failure(err::kBadFileName);
  try {
    it->second.file->ShareLock();
  } catch (const Failure&) {
    // The file may be left with no hold at all (a lock changed by taking the old one off, a
    // file reopened): it is closed rather than kept open unguarded.
    open_.erase(it);
    throw;
  }
}

}  // namespace zarqenta
