/*
 * Builds the bytes of small branded files for tests. SmallImage and SmallDocument give the two
 * fixed parts, Settings or SplashSettings a list that a test may change first, and BrandedBytes
 * hands the three to the packaging writer. Nothing is kept between calls, so a caller owns what it
 * gets.
 */
#include "sim/branded_files.h"

#include <string>

#include "support/test_helpers.h"

namespace zarqenta::sim {

using testing_support::Lower;

std::vector<std::uint8_t> SmallImage() {
  const std::string_view image =
      "\x7f"
      "ELF stand-in for the viewer's program image\n";
  return {image.begin(), image.end()};
}

std::vector<std::uint8_t> SmallDocument() {
  const std::string_view pdf =
      "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\r\n";
  return {pdf.begin(), pdf.end()};
}

std::vector<brand::Setting> Settings() {
  return brand::DefaultSettings("manual.pdf");
}

// A name that matches nothing leaves the list as it was.
void RemoveSetting(std::vector<brand::Setting>& settings, std::string_view name) {
  const std::string key = Lower(name);
  std::erase_if(settings, [&key](const brand::Setting& s) { return Lower(s.name) == key; });
}

std::vector<brand::Setting> SplashSettings(const char* width, const char* height) {
  auto settings = Settings();
  brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
  brand::SetSetting(settings, "SplashWidth", Value::Text(width));
  brand::SetSetting(settings, "SplashHeight", Value::Text(height));
  brand::SetSetting(settings, "SplashURL", Value::Text("https://example.com/welcome"));
  return settings;
}

std::vector<std::uint8_t> BrandedBytes(const std::vector<brand::Setting>& settings) {
  return brand::Assemble(SmallImage(), SmallDocument(), settings);
}

}  // namespace zarqenta::sim
