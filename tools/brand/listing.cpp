#include "brand/listing.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "base/failure.h"
#include "base/names.h"
#include "brand/build.h"
#include "brand/options.h"
#include "brand/settings_review.h"
#include "brand/tool_error.h"
#include "container/embedded_page.h"
#include "container/publisher_switches.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"

namespace zarqenta::brand {

namespace {

using Json = nlohmann::ordered_json;

std::string ValueText(const Value& v) {
  if (v.Type() == ValueType::Date) return Value::Double(v.AsDate().days).ToText();
  return v.ToText();
}

Json ValueJson(const Value& v) {
  switch (v.Type()) {
    case ValueType::Int16:
      return v.AsInt16();
    case ValueType::Int32:
      return v.AsInt32();
    case ValueType::Date:
      return v.AsDate().days;
    case ValueType::Single:
      return v.AsSingle();
    case ValueType::Double:
      return v.AsDouble();
    case ValueType::Text:
      return v.AsText();
    case ValueType::Boolean:
      return v.AsBoolean();
    case ValueType::Empty:
      return nullptr;
  }
  return nullptr;
}

DocumentRegion FindDocument(Files& files, const std::string& path, const SettingsStore& store) {
  DocumentRegion r;
  auto asInt32 = [&store](std::string_view name) -> std::optional<std::int32_t> {
    try {
      return store.Read(name).ToInt32();
    } catch (const Failure&) {
      return std::nullopt;
    }
  };
  r.position = asInt32(setting::kDocumentPosition);
  r.size = asInt32(setting::kDocumentSize);
  if (!r.position || !r.size || *r.position < 1 || *r.size < 0) return r;
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard guard(files, kOwnFile);
  const std::int64_t length = files.Length(kOwnFile);
  r.inside = static_cast<std::int64_t>(*r.position) - 1 + *r.size <= length;
  if (r.inside && *r.size >= static_cast<std::int32_t>(kPdfMagic.size())) {
    files.Seek(kOwnFile, *r.position);
    const std::vector<std::uint8_t> head = files.ReadBytes(kOwnFile, kPdfMagic.size());
    r.pdf = std::string_view(reinterpret_cast<const char*>(head.data()), head.size()) == kPdfMagic;
  }
  return r;
}

// The carried page as the start checks it: its region, then its index.
std::optional<PageListing> FindPage(Files& files, const std::string& path,
                                    const SettingsStore& store) {
  files.Open(kOwnFile, path, FileMode::Read);
  FileGuard guard(files, kOwnFile);
  PageListing page;
  try {
    const std::optional<zarqenta::DocumentRegion> region =
        EmbeddedPageRegionOf(store, files.Length(kOwnFile));
    if (!region) return std::nullopt;
    for (const EmbeddedFile& f : ReadEmbeddedPageIndex(files, kOwnFile, *region).files) {
      page.files.emplace_back(f.name, f.size);
    }
  } catch (const Failure& f) {
    page.files.clear();
    page.problem = f.Description() + " (error " + std::to_string(f.Number()) + ")";
  }
  return page;
}

}  // namespace

const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::Int16:
      return "int16";
    case ValueType::Int32:
      return "int32";
    case ValueType::Date:
      return "date";
    case ValueType::Text:
      return "text";
    case ValueType::Boolean:
      return "bool";
    case ValueType::Single:
      return "single";
    case ValueType::Double:
      return "double";
    case ValueType::Empty:
      return "empty";
  }
  return "unknown";
}

// The viewer finds its password under any name its store takes for "Password", so that is the
// rule for what never shows.
bool IsPasswordName(std::string_view name) {
  return SameSettingName(name, setting::kPassword);
}

// What the publisher's switches leave the reader, when the file has any of them.
struct ReaderSwitches {
  bool print = true;
  bool copy = true;
  bool resume = true;  // unless the reader's own preference says otherwise
};
std::optional<ReaderSwitches> SwitchesOf(const std::vector<SettingsEntry>& entries) {
  SettingsStore store;
  store.Assign(entries);
  if (store.Read(setting::kAllowPrint).IsEmpty() && store.Read(setting::kAllowCopy).IsEmpty() &&
      store.Read(setting::kResume).IsEmpty()) {
    return std::nullopt;
  }
  return ReaderSwitches{PrintAllowed(store), CopyAllowed(store), ResumeAllowed(store, true)};
}

std::string TextListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page) {
  std::string out;
  for (const SettingsEntry& e : entries) {
    out += Printable(e.name) + '\t' + TypeName(e.value.Type()) + '\t' +
           (IsPasswordName(e.name) ? std::string("(hidden)") : Printable(ValueText(e.value))) +
           '\n';
  }
  auto number = [](const std::optional<std::int32_t>& v) {
    return v ? std::to_string(*v) : std::string("invalid");
  };
  out += "document\tposition=" + number(region.position) + "\tsize=" + number(region.size) +
         "\tinside=" + (region.inside ? "yes" : "no") + "\tpdf=" + (region.pdf ? "yes" : "no") +
         '\n';
  if (page) {
    for (const auto& [name, size] : page->files) {
      out += "page\t" + Printable(name) + "\tsize=" + std::to_string(size) + '\n';
    }
    if (!page->problem.empty()) out += "page\tdamaged: " + page->problem + '\n';
  }
  if (const Expiry expiry = ExpiryOf(entries); expiry.present) {
    out += "expiry\t" + ExpiryText(expiry) + '\n';
  }
  if (const std::optional<ReaderSwitches> reader = SwitchesOf(entries)) {
    auto yes = [](bool on) { return on ? "yes" : "no"; };
    out += std::string("reader\tprint=") + yes(reader->print) + "\tcopy=" + yes(reader->copy) +
           "\tresume=" + yes(reader->resume) + '\n';
  }
  return out;
}

std::string JsonListing(const std::vector<SettingsEntry>& entries, const DocumentRegion& region,
                        const std::optional<PageListing>& page) {
  Json settings = Json::array();
  for (const SettingsEntry& e : entries) {
    Json item = {{"name", e.name}, {"type", TypeName(e.value.Type())}};
    if (IsPasswordName(e.name)) {
      item["value"] = nullptr;
      item["hidden"] = true;
    } else {
      item["value"] = ValueJson(e.value);
    }
    settings.push_back(std::move(item));
  }
  auto optional = [](const std::optional<std::int32_t>& v) -> Json {
    return v ? Json(*v) : Json(nullptr);
  };
  const Json document = {{"position", optional(region.position)},
                         {"size", optional(region.size)},
                         {"inside", region.inside},
                         {"pdf", region.pdf}};
  Json expires = nullptr;
  if (const Expiry expiry = ExpiryOf(entries); expiry.present) {
    expires = {{"last_day", expiry.lastDay ? Json(DayText(*expiry.lastDay)) : Json(nullptr)}};
  }
  Json pageJson = nullptr;
  if (page) {
    Json files = Json::array();
    for (const auto& [name, size] : page->files) files.push_back({{"name", name}, {"size", size}});
    pageJson = {{"files", std::move(files)},
                {"problem", page->problem.empty() ? Json(nullptr) : Json(page->problem)}};
  }
  Json reader = nullptr;
  if (const std::optional<ReaderSwitches> r = SwitchesOf(entries)) {
    reader = {{"print", r->print}, {"copy", r->copy}, {"resume", r->resume}};
  }
  const Json all = {{"settings", std::move(settings)},
                    {"document", document},
                    {"page", std::move(pageJson)},
                    {"expiry", std::move(expires)},
                    {"reader", std::move(reader)}};
  return EscapeDisplayControls(all.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

int RunInspect(const std::string& path, bool json) {
  posix::PosixFiles files;
  SettingsStore store;
  DocumentRegion region;
  std::optional<PageListing> page;
  try {
    LoadSettingsBlock(files, path, store);
    region = FindDocument(files, path, store);
    page = FindPage(files, path, store);
  } catch (const Failure& f) {
    std::cerr << "zarqenta-brand: " << path << ": " << f.Description() << " (error " << f.Number()
              << ")\n";
    return kExitFailure;
  }
  std::cout << (json ? JsonListing(store.Entries(), region, page)
                     : TextListing(store.Entries(), region, page));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zarqenta-brand: cannot write the output\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace zarqenta::brand
