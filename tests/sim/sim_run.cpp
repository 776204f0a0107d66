#include "sim/sim_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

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

void RemoveSetting(std::vector<brand::Setting>& settings, std::string_view name) {
  const std::string key = Lower(name);
  std::erase_if(settings, [&key](const brand::Setting& s) { return Lower(s.name) == key; });
}

std::vector<std::uint8_t> BrandedBytes(const std::vector<brand::Setting>& settings) {
  return brand::Assemble(SmallImage(), SmallDocument(), settings);
}

SimRun::SimRun(const std::vector<brand::Setting>& settings) : SimRun(BrandedBytes(settings)) {}

SimRun::SimRun(const std::vector<std::uint8_t>& ownFile)
    : ownFile_(folder_.Path() + "/Manual.exe"),
      workFolder_(folder_.Path() + "/work"),
      host(ownFile_, workFolder_),
      program(host) {
  testing_support::WriteFile(ownFile_, ownFile);
}

::testing::AssertionResult AtDesign(const SimWindow& window) {
  auto snapped = [](int twips) {
    return std::round(twips / double{kTwipsPerPixel}) * kTwipsPerPixel;
  };
  const WindowDesign& d = window.Design();
  if (window.ScaleWidthTwips() != snapped(d.clientWidth) ||
      window.ScaleHeightTwips() != snapped(d.clientHeight)) {
    return ::testing::AssertionFailure()
           << window.Name() << " has the client area " << window.ScaleWidthTwips() << " x "
           << window.ScaleHeightTwips() << ", designed " << d.clientWidth << " x "
           << d.clientHeight;
  }
  for (const ControlDesign& c : d.controls) {
    const SimControl& control = const_cast<SimWindow&>(window).Ctl(c.name, c.index);
    const double now[] = {control.LeftTwips(), control.TopTwips(), control.WidthTwips(),
                          control.HeightTwips()};
    const double designed[] = {snapped(c.left), snapped(c.top), snapped(c.width),
                               snapped(c.height)};
    if (!std::equal(std::begin(now), std::end(now), std::begin(designed))) {
      return ::testing::AssertionFailure()
             << c.name << " stands at " << now[0] << ", " << now[1] << " " << now[2] << " x "
             << now[3] << ", designed " << c.left << ", " << c.top << " " << c.width << " x "
             << c.height;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zarqenta::sim
