#pragma once

#include <string_view>

#include "container/mod_url.h"
#include "launch/host.h"
#include "layout/resize.h"

namespace zarqenta {

// Dispatch identifiers of the PDF control.
namespace pdf {
inline constexpr int kLoadFile = 2;
inline constexpr int kSetShowToolbar = 3;
inline constexpr int kGotoFirstPage = 4;
inline constexpr int kGotoNextPage = 6;
inline constexpr int kGotoPreviousPage = 7;
inline constexpr int kSetZoom = 16;
}  // namespace pdf

// The viewer window's design: the picture box picFile holding the PDF control AcroPDF1, and
// the four page and zoom buttons.
const WindowDesign& FrmPdfDesign();

// The viewer window: shows the working copy with page and zoom buttons; on close opens the
// exit address when asked and deletes the working copy.
class frmPDF : public Form {
 public:
  frmPDF(Host& host, ModUrl& state, zarqenta::Resize& layout)
      : host_(host), state_(state), layout_(layout) {}

  const WindowDesign& Design() const override { return FrmPdfDesign(); }
  void Load() override;
  void Resize() override;
  void Unload() override;
  void Click(std::string_view control) override;

  void Fileopen();

 private:
  void SendZoom();

  Host& host_;
  ModUrl& state_;
  zarqenta::Resize& layout_;
};

}  // namespace zarqenta
