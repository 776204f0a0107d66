// Fuzzes the splash page's proxy's reading of a request (the bytes a page's requests shape). A
// request read must name a host and port, take no more than was given, and, when it goes on to a
// server, go as one head of plain lines with the host it named and nothing of the proxy's own.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/proxy_request.h"

using zarqenta::desktop::proxy::Parse;
using zarqenta::desktop::proxy::ParseRequest;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Parse parse = ParseRequest(bytes);
  if (parse.status == Parse::Status::kRefused) {
    Check(!parse.why.empty());
    return 0;
  }
  if (parse.status == Parse::Status::kIncomplete) {
    Check(bytes.find("\r\n\r\n") == std::string_view::npos);
    return 0;
  }
  const auto& r = parse.request;
  Check(!r.host.empty() && r.port != 0);
  Check(r.headLength <= size && bytes.substr(r.headLength - 4, 4) == "\r\n\r\n");
  // Read again from the head alone, the same request.
  const Parse again = ParseRequest(bytes.substr(0, r.headLength));
  Check(again.status == Parse::Status::kDone && again.request.head == r.head &&
        again.request.host == r.host && again.request.port == r.port);
  if (r.tunnel) {
    Check(r.head.empty() && r.bodyLength == 0);
    return 0;
  }
  // One head, its one empty line at its end, no control character but its line ends.
  const std::string& head = r.head;
  Check(head.size() >= 4 && head.find("\r\n\r\n") == head.size() - 4);
  for (std::size_t i = 0; i < head.size(); ++i) {
    const auto c = static_cast<unsigned char>(head[i]);
    if (c == '\r') Check(i + 1 < head.size() && head[i + 1] == '\n');
    if (c == '\n') Check(i > 0 && head[i - 1] == '\r');
    Check(c >= 0x20 || c == '\r' || c == '\n' || c == '\t');
  }
  // The path alone in its first line, the host it named, and the connection for it alone.
  const std::string_view first(head.data(), head.find("\r\n"));
  const std::size_t space = first.find(' ');
  Check(space != std::string_view::npos && first.substr(space + 1, 1) == "/");
  Check(head.find("\r\nHost: ") != std::string::npos &&
        head.find("\r\nHost: ") == head.rfind("\r\nHost: "));
  Check(head.ends_with("\r\nConnection: close\r\n\r\n"));
  return 0;
}
