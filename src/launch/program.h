#pragma once

#include "container/mod_url.h"
#include "launch/frm_branded_file.h"
#include "launch/host.h"
#include "layout/resize.h"
#include "viewer/frm_pdf.h"

namespace zarqenta {

// Everything one run of the program holds: the shared state, the layout engine and the two
// windows. A fresh object starts a fresh run.
class Program {
 public:
  explicit Program(Host& host)
      : host_(host), viewer(host, modURL, layout), startup(host, modURL, viewer) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Loads the start-up window, which runs the launch sequence.
  void Start() { host_.Start(startup); }

 private:
  Host& host_;

 public:
  ModUrl modURL;
  zarqenta::Resize layout;
  frmPDF viewer;
  frmbrandedfile startup;
};

}  // namespace zarqenta
