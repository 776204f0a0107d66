/*
 * Keeps sensitive bytes in one owned buffer and zeroes them before that memory is freed or given
 * up. Growth goes through Reserve, which moves the bytes to a larger buffer. Shortening zeroes
 * what it cuts off, and Wipe, which the destructor also calls, clears the whole capacity. A null
 * buffer goes with zero size and capacity, and the views then point at a shared placeholder byte
 * with length 0.
 */
#include "base/secret.h"

#include <algorithm>
#include <utility>

namespace zarqenta {

namespace {

void Overwrite(char* data, std::size_t size) {
  WipeMemory(data, size);
}

}  // namespace

void WipeMemory(void* data, std::size_t size) {
  volatile unsigned char* bytes = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

Secret::Secret(std::string_view text) {
  Append(text);
}

Secret Secret::OfSize(std::size_t size) {
  Secret secret;
  secret.Reserve(size);
  std::fill_n(secret.data_.get(), size, '\0');
  secret.size_ = size;
  return secret;
}

// Moving the pointer alone would leave the source claiming bytes it no longer has; with its counts
// zeroed it is a valid empty secret.
Secret::Secret(Secret&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    // Assigning over data_ frees the old buffer without clearing it, so the wipe comes first. The
    // self check keeps that wipe from destroying the value being moved.
    Wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

namespace {
// Where an empty secret's bytes are: a place, though nothing is read there.
char noBytes[1] = {0};
}  // namespace

std::string_view Secret::View() const {
  return {data_ ? data_.get() : noBytes, size_};
}

std::span<const std::uint8_t> Secret::Bytes() const {
  return {reinterpret_cast<const std::uint8_t*>(data_ ? data_.get() : noBytes), size_};
}

std::span<std::uint8_t> Secret::Writable() {
  return {reinterpret_cast<std::uint8_t*>(data_ ? data_.get() : noBytes), size_};
}

void Secret::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // At least doubling keeps moves rare: from 32, a need of 33 gives 64, and a need of 100 gives
  // 100.
  std::size_t grown = std::max<std::size_t>({capacity, capacity_ * 2, 32});
  auto larger = std::make_unique<char[]>(grown);
  if (size_ > 0) std::copy_n(data_.get(), size_, larger.get());
  if (data_) Overwrite(data_.get(), capacity_);
  data_ = std::move(larger);
  capacity_ = grown;
}

// The text must not be a view of this secret, since growing frees the buffer it would point into.
void Secret::Append(std::string_view text) {
  Reserve(size_ + text.size());
  std::copy(text.begin(), text.end(), data_.get() + size_);
  size_ += text.size();
}

void Secret::AppendUtf16(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // For U+1F600 the units D83D DE00 give 0x10000 + 0xF400 + 0x200, written below as F0 9F 98
      // 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    char bytes[4];
    std::size_t n = 0;
    if (c < 0x80) {
      bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    Append({bytes, n});
    WipeMemory(bytes, sizeof bytes);
  }
}

void Secret::Truncate(std::size_t size) {
  if (size >= size_) return;
  Overwrite(data_.get() + size, size_ - size);
  size_ = size;
}

void Secret::PopBack() {
  if (size_ == 0) return;
  --size_;
  Overwrite(data_.get() + size_, 1);
}

// Can be repeated: a second call finds no buffer.
void Secret::Wipe() {
  if (data_) Overwrite(data_.get(), capacity_);
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

bool SameSecret(const Secret& a, const Secret& b) {
  const std::string_view x = a.View();
  const std::string_view y = b.View();
  // Every byte of the longer one is read, whatever differs first.
  const std::size_t n = std::max(x.size(), y.size());
  // Missing bytes are compared as 0, so without this start value "a" would equal "a" followed by a
  // zero byte.
  unsigned char difference = x.size() == y.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char p = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
    const unsigned char q = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
    difference |= static_cast<unsigned char>(p ^ q);
  }
  return difference == 0;
}

}  // namespace zarqenta
