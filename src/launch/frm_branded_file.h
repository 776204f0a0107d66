#pragma once

#include <cstdint>
#include <string_view>

#include "container/mod_url.h"
#include "launch/host.h"
#include "viewer/frm_pdf.h"

namespace zarqenta {

// The start-up window. Its Load event runs the launch sequence; laid out as the splash window,
// its button leads on to the viewer.
class frmbrandedfile : public Form {
 public:
  frmbrandedfile(Host& host, ModUrl& state, frmPDF& viewer)
      : host_(host), state_(state), viewer_(viewer) {}

  const WindowDesign& Design() const override;
  void Load() override;
  void Click(std::string_view control) override;

  // 1 when Splashscreen equals True, else 0.
  std::int16_t splashChoice = 0;

 private:
  void LaunchSequence();

  Host& host_;
  ModUrl& state_;
  frmPDF& viewer_;
};

}  // namespace zarqenta
