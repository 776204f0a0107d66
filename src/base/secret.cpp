#include "base/secret.h"

#include <algorithm>
#include <utility>

namespace zarqenta {

namespace {

void Overwrite(char* data, std::size_t size) {
  volatile char* bytes = data;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace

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

Secret::Secret(Secret&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    Wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

std::span<const std::uint8_t> Secret::Bytes() const {
  return {reinterpret_cast<const std::uint8_t*>(data_.get()), size_};
}

std::span<std::uint8_t> Secret::Writable() {
  return {reinterpret_cast<std::uint8_t*>(data_.get()), size_};
}

void Secret::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::size_t grown = std::max<std::size_t>({capacity, capacity_ * 2, 32});
  auto larger = std::make_unique<char[]>(grown);
  if (size_ > 0) std::copy_n(data_.get(), size_, larger.get());
  if (data_) Overwrite(data_.get(), capacity_);
  data_ = std::move(larger);
  capacity_ = grown;
}

void Secret::Append(std::string_view text) {
  Reserve(size_ + text.size());
  std::copy(text.begin(), text.end(), data_.get() + size_);
  size_ += text.size();
}

void Secret::PopBack() {
  if (size_ == 0) return;
  --size_;
  Overwrite(data_.get() + size_, 1);
}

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
  unsigned char difference = x.size() == y.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char p = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
    const unsigned char q = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
    difference |= static_cast<unsigned char>(p ^ q);
  }
  return difference == 0;
}

}  // namespace zarqenta
