#pragma once

// A secret (a password, a key) held in memory of its own: never copied, moved by handing its
// buffer on, overwritten when it goes. It converts to no plain string: what reads it sees a view
// of its bytes for as long as it lives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace zarqenta {

class Secret {
 public:
  Secret() = default;
  // A copy of `text`; the caller wipes its own.
  explicit Secret(std::string_view text);
  // A secret of `size` zero bytes, to be written through Writable() (a key being made).
  static Secret OfSize(std::size_t size);
  ~Secret() { Wipe(); }
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  // Never a null pointer, empty or not: the C functions a secret is handed to (libsodium's key
  // derivation) may not be given one even for no bytes.
  std::string_view View() const;
  std::span<const std::uint8_t> Bytes() const;
  std::span<std::uint8_t> Writable();
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

  // Adds characters at the end (a prompt's field as it is typed); a larger buffer is taken
  // and the old one overwritten before it goes.
  void Append(std::string_view text);
  // Adds UTF-16 code units (a toolkit's text field) as UTF-8, read one unit at a time so no
  // plain copy of the text is made; a lone surrogate becomes U+FFFD.
  void AppendUtf16(std::u16string_view units);
  // Takes the last character off, overwriting it.
  void PopBack();
  // Keeps the first `size` bytes (when it holds more), overwriting the rest.
  void Truncate(std::size_t size);
  // Overwrites every byte, then holds nothing.
  void Wipe();

 private:
  void Reserve(std::size_t capacity);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Overwrites memory in a way the compiler may not leave out: for a buffer the program does not
// hold as a Secret but that held one on its way in (a toolkit's string, a library's output).
void WipeMemory(void* data, std::size_t size);

// Whether two secrets hold the same bytes, in a time that depends on their lengths only.
bool SameSecret(const Secret& a, const Secret& b);

}  // namespace zarqenta
