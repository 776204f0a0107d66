// Fuzzes reading a branded file as zarqenta-brand inspect and the publisher's window do: the
// input is written to a file and read with InspectFile; a file it reads is listed as text and as
// JSON, filled into a publisher's form and its splash preview laid out. Only numbered Failures
// may come out of the reading, and nothing at all out of what follows it.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "base/failure.h"
#include "brand/listing.h"
#include "publisher/publisher_form.h"
#include "publisher/splash_preview_layout.h"
#include "support/temp_folder.h"

namespace {

class Scratch {
 public:
  const std::string& Input() const { return input_; }

 private:
  zarqenta::testing_support::TempFolder folder_{"zarqenta-fuzz-listing"};
  std::string input_ = folder_ / "input";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  zarqenta::testing_support::WriteFile(scratch.Input(), data, size);
  zarqenta::brand::Inspection inspection;
  try {
    inspection = zarqenta::brand::InspectFile(scratch.Input());
  } catch (const zarqenta::Failure&) {
    return 0;  // refused with the viewer's reason
  }
  const auto& [entries, region, page, protection] = inspection;
  (void)zarqenta::brand::TextListing(entries, region, page, protection);
  // The JSON listing is JSON, however the settings are spelled.
  const std::string json = zarqenta::brand::JsonListing(entries, region, page, protection);
  if (!nlohmann::json::accept(json)) throw std::logic_error("the JSON listing does not parse");
  const zarqenta::publisher::FilledForm filled = zarqenta::publisher::FormFrom(inspection);
  (void)zarqenta::publisher::PreviewOf(filled.form, 1920, 1080);
  (void)zarqenta::publisher::RememberedKeys(filled.form);
  return 0;
}
