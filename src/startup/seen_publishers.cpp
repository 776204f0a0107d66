/*
 * Compares a file's names and signing key with the list of keys remembered so far, and works out
 * both the warning to show and the list to remember next. Nothing here stores or displays
 * anything: the caller passes the recalled list in and acts on the returned PublisherCheck. Keys
 * travel as the text KeyText makes, and are turned back into bytes just to word a fingerprint.
 * Order carries meaning in the list of keys and in each key's names: the latest is at the end, so
 * both limits trim from the front.
 */
#include "startup/seen_publishers.h"

#include <algorithm>
#include <array>

#include "base/settings_table.h"
#include "container/signature.h"

namespace zarqenta {

namespace {

constexpr std::size_t kShortGroups = 4;

// Upper-case digits give -1 too, since KeyText writes lower case alone.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Holds(const SeenPublisher& publisher, const std::string& name) {
  return std::find(publisher.captions.begin(), publisher.captions.end(), name) !=
         publisher.captions.end();
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// A remembered key that doesn't parse has no fingerprint, so the note falls back to general words
// rather than failing.
std::string KeyNamed(Cryptography& crypto, std::string_view keyText) {
  const std::string fingerprint = ShortFingerprint(crypto, keyText);
  return fingerprint.empty() ? std::string("a key of theirs") : "the publisher key " + fingerprint;
}

std::string ChangedKeyNote(const std::string& name, const std::string& before,
                           const std::string& now) {
  return "Files called " + Quoted(name) + " that you opened before were signed by " + before +
         ". This one is signed by another key, " + now +
         ".\n\nIt may not come from the same publisher: someone may have changed it and signed "
         "it again. The document opens when you close this note.";
}

std::string UnsignedNote(const std::string& name, const std::string& before) {
  return "Files called " + Quoted(name) + " that you opened before were signed by " + before +
         ". This one is not signed at all.\n\nIt may not come from the same publisher: someone "
         "may have changed it and taken its signature away. The document opens when you close "
         "this note.";
}

}  // namespace

std::vector<std::string> NamesOfFile(const SettingsStore& settings) {
  std::vector<std::string> names;
  for (const std::string_view row :
       {std::string_view(setting::kCaption), std::string_view(setting::kDocumentTitle)}) {
    std::string name = settings.Read(row).ToText();
    // Cut before the duplicate check, so two names that differ just beyond the limit count as one.
    if (name.size() > kMostNameBytes) name.resize(kMostNameBytes);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::string KeyText(std::span<const std::uint8_t, Cryptography::kPublicKeyBytes> key) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : key) {
    // High half first: byte 0xa7 becomes "a7", the order ShortFingerprint reads back.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string ShortFingerprint(Cryptography& crypto, std::span<const std::uint8_t> key) {
  const std::string whole = KeyFingerprint(crypto, key);
  // Groups of four digits, each after the first led by one separator.
  return whole.substr(0, std::min(whole.size(), kShortGroups * 5 - 1));
}

std::string ShortFingerprint(Cryptography& crypto, std::string_view keyText) {
  // The exact length is required first, which keeps both digit reads in the loop within the text.
  if (keyText.size() != 2 * Cryptography::kPublicKeyBytes) return {};
  std::array<std::uint8_t, Cryptography::kPublicKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigit(keyText[2 * i]);
    const int low = HexDigit(keyText[2 * i + 1]);
    if (high < 0 || low < 0) return {};
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return ShortFingerprint(crypto, std::span<const std::uint8_t>(key));
}

PublisherCheck CheckPublisher(Cryptography& crypto, std::vector<SeenPublisher> seen,
                              const std::vector<std::string>& names,
                              const std::optional<std::string>& key) {
  PublisherCheck check;
  // The first of the file's names that was seen under another key, or under any for an
  // unsigned file.
  for (const std::string& name : names) {
    // Without a key, every publisher holding the name matches; with one, its own entry is passed
    // over.
    const auto other = std::find_if(seen.begin(), seen.end(), [&](const SeenPublisher& p) {
      return (!key || p.key != *key) && Holds(p, name);
    });
    if (other == seen.end()) continue;
    const std::string before = KeyNamed(crypto, other->key);
    check.note = key ? ChangedKeyNote(name, before, ShortFingerprint(crypto, *key))
                     : UnsignedNote(name, before);
    break;
  }
  // An unsigned file can raise a note but leaves the remembered list untouched.
  if (!key) return check;

  // The key becomes the one seen last, with the names no other key holds as its latest.
  const std::vector<SeenPublisher> before = seen;
  SeenPublisher publisher{*key, {}};
  if (const auto found = std::find_if(seen.begin(), seen.end(),
                                      [&](const SeenPublisher& p) { return p.key == *key; });
      found != seen.end()) {
    publisher = std::move(*found);
    // Taken out of the list, so the search below sees other keys' names alone.
    seen.erase(found);
  }
  for (const std::string& name : names) {
    if (std::any_of(seen.begin(), seen.end(),
                    [&](const SeenPublisher& p) { return Holds(p, name); })) {
      continue;
    }
    // Removed and added again to move it to the end: names A, B with A opened again become B, A.
    std::erase(publisher.captions, name);
    publisher.captions.push_back(name);
  }
  // Reached when a new key's file has no names, or other keys hold them all; a note already set is
  // still returned.
  if (publisher.captions.empty()) return check;  // nothing to know the key by
  if (publisher.captions.size() > kMostNamesPerPublisher) {
    publisher.captions.erase(
        publisher.captions.begin(),
        publisher.captions.end() - static_cast<std::ptrdiff_t>(kMostNamesPerPublisher));
  }
  seen.push_back(std::move(publisher));
  if (seen.size() > kMostSeenPublishers) {
    seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(kMostSeenPublishers));
  }
  // Opening the latest file again usually rebuilds the same list, and then there is nothing to
  // store.
  if (seen != before) check.remembered = std::move(seen);
  return check;
}

}  // namespace zarqenta
