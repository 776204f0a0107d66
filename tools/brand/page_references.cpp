#include "brand/page_references.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "brand/printable.h"

namespace zarqenta::brand {

namespace {

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The few character references a path in an attribute is likely to hold.
std::string DecodeEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'},   {"&quot;", '"'}, {"&#39;", '\''},
      {"&apos;", '\''}, {"&lt;", '<'},   {"&gt;", '>'}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool decoded = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        decoded = true;
        break;
      }
    }
    if (!decoded) out += text[i++];
  }
  return out;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The path a reference names below the page's own top, or none for what is no file of the
// page (an address with a scheme or a host, a place in the page itself); `outside` when it
// climbs above the top.
std::optional<std::string> LocalPath(std::string_view reference, bool& outside) {
  std::string_view r = reference;
  while (!r.empty() && IsSpace(r.front())) r.remove_prefix(1);
  while (!r.empty() && IsSpace(r.back())) r.remove_suffix(1);
  r = r.substr(0, std::min(r.find('#'), r.find('?')));
  if (r.empty() || r.starts_with("//")) return std::nullopt;
  // A scheme: letters first, then letters, digits, '+', '-' or '.', up to a ':' before any '/'.
  const std::size_t colon = r.find(':');
  if (colon != std::string_view::npos && colon < r.find('/') &&
      std::isalpha(static_cast<unsigned char>(r[0]))) {
    return std::nullopt;
  }
  const std::string decoded = PercentDecoded(r);
  std::vector<std::string> parts;
  outside = false;
  std::size_t start = 0;
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string part = decoded.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) {
        outside = true;
      } else {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  if (path.empty() && !outside) return std::nullopt;  // the top itself
  return path;
}

// The attributes of a tag from just after its name to its '>', by lowered name.
std::vector<std::pair<std::string, std::string>> Attributes(std::string_view tag) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
    std::string name = Lowered(tag.substr(nameStart, i - nameStart));
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        const std::size_t end = std::min(tag.find(quote, i), tag.size());
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < tag.size() && !IsSpace(tag[i])) ++i;
        value = tag.substr(start, i - start);
      }
    }
    if (!name.empty()) out.emplace_back(std::move(name), DecodeEntities(value));
  }
  return out;
}

// Each url(...) of a style text.
void StyleUrls(std::string_view style, std::vector<std::string>& into) {
  const std::string folded = Lowered(style);
  for (std::size_t at = folded.find("url(", 0); at != std::string::npos;
       at = folded.find("url(", at + 4)) {
    std::size_t i = at + 4;
    while (i < style.size() && IsSpace(style[i])) ++i;
    std::size_t end;
    if (i < style.size() && (style[i] == '"' || style[i] == '\'')) {
      const char quote = style[i++];
      end = style.find(quote, i);
    } else {
      end = style.find(')', i);
    }
    if (end == std::string_view::npos) return;
    into.emplace_back(style.substr(i, end - i));
  }
}

// Every reference the page makes to a file, in its order.
std::vector<std::string> References(std::string_view html) {
  std::vector<std::string> out;
  const std::string folded = Lowered(html);
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    std::size_t nameEnd = i + 1;
    while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) {
      ++nameEnd;
    }
    const std::string name = Lowered(html.substr(i + 1, nameEnd - i - 1));
    if (name.empty()) {
      ++i;
      continue;
    }
    // The tag's end, past '>' inside quoted values.
    std::size_t end = nameEnd;
    char quote = 0;
    for (; end < html.size(); ++end) {
      if (quote != 0) {
        if (html[end] == quote) quote = 0;
      } else if (html[end] == '"' || html[end] == '\'') {
        quote = html[end];
      } else if (html[end] == '>') {
        break;
      }
    }
    const auto attributes = Attributes(html.substr(nameEnd, end - nameEnd));
    const auto attribute = [&attributes](std::string_view wanted) -> const std::string* {
      for (const auto& [n, v] : attributes) {
        if (n == wanted) return &v;
      }
      return nullptr;
    };
    if (name == "img" || name == "script") {
      if (const std::string* src = attribute("src")) out.push_back(*src);
    } else if (name == "link") {
      const std::string* rel = attribute("rel");
      const std::string* href = attribute("href");
      if (rel && href && Lowered(*rel).find("stylesheet") != std::string::npos) {
        out.push_back(*href);
      }
    }
    if (const std::string* style = attribute("style")) StyleUrls(*style, out);
    i = end;
    // A script's or a style's text is not markup.
    if (name == "script" || name == "style") {
      const std::size_t close = folded.find("</" + name, i);
      if (name == "style") {
        StyleUrls(html.substr(i + 1, std::min(close, html.size()) - std::min(i + 1, html.size())),
                  out);
      }
      if (close == std::string_view::npos) break;
      i = close;
    }
    if (i < html.size()) ++i;
  }
  return out;
}

}  // namespace

std::vector<MissingReference> MissingPageReferences(std::string_view html,
                                                    const std::vector<std::string>& carried) {
  const std::set<std::string> names(carried.begin(), carried.end());
  std::vector<MissingReference> missing;
  std::set<std::string> told;
  for (const std::string& reference : References(html)) {
    bool outside = false;
    const std::optional<std::string> path = LocalPath(reference, outside);
    if (!path || (!outside && names.contains(*path))) continue;
    if (!told.insert(reference).second) continue;
    missing.push_back({reference, outside});
  }
  return missing;
}

std::string MissingReferenceText(const std::string& page, const MissingReference& missing) {
  return Printable(page) + " uses \"" + Printable(missing.reference) + "\", which " +
         (missing.outside
              ? "lies outside the --splash-assets folder, where the viewer serves nothing"
              : "is not in the --splash-assets folder") +
         ": a reader sees it missing; put it into the folder and name it by its path there";
}

}  // namespace zarqenta::brand
