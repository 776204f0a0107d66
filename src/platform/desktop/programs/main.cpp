// The desktop viewer: the program on its Qt host. The viewer (zarqenta) and the benchmark's
// variant of it (zarqenta-bench) are built from this file; they differ in first_paint_*.cpp.

#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/program_run.h"
#include "base/exit_status.h"
#include "base/failure.h"
#include "base/host.h"
#include "bench/first_paint_setting.h"
#include "bench/start_phases.h"
#include "container/extraction.h"
#include "engine/message_process.h"
#include "host/dialogs.h"
#include "host/document_choice.h"
#include "host/font_warm_up.h"
#include "host/open_request.h"
#include "host/qt_host.h"
#include "host/uncaught_failure.h"
#include "posix/abnormal_end.h"
#include "posix/own_file.h"
#include "posix/posix_files.h"
#include "web/carried_qt.h"
#include "web/embedded_page_files.h"
#include "web/process/web_process_main.h"
#include "web/process/web_process_views.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The message process (message_process.h): the text from the run that started it, in one
// critical message box; it ends with exit status 1 however the box is closed.
int ShowMessageFromParent(char* programName) {
  const std::optional<std::string> text =
      zarqenta::desktop::ReadMessageFromParent(zarqenta::desktop::kMessageDescriptor);
  if (!text) return zarqenta::exit_status::kFailure;
  if (!HasDisplay()) {
    std::fprintf(stderr, "zarqenta: %s\n", text->c_str());
    return zarqenta::exit_status::kFailure;
  }
  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication app(qtArgc, qtArgv);
  zarqenta::desktop::ShowMessageBox(*text, zarqenta::kCritical, zarqenta::kApplicationTitle);
  return zarqenta::exit_status::kFailure;
}

// The installed viewer given no file asks for one, then opens it in a start of its own, as the
// file manager would have: the start then reads only that file. Cancelled, it ends as a normal
// close.
int ChooseAndOpen(int argc, char** argv) {
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  std::optional<std::string> chosen;
  {
    QApplication app(qtArgc, qtArgv);
    chosen = zarqenta::desktop::ChooseDocument();
  }
  if (!chosen) return zarqenta::exit_status::kClosed;
  const std::string self = zarqenta::posix::OwnFilePath();
  char* const arguments[] = {argc > 0 ? argv[0] : const_cast<char*>("zarqenta"), chosen->data(),
                             nullptr};
  ::execv(self.c_str(), arguments);
  std::fprintf(stderr, "zarqenta: %s can't be started again: %s\n", self.c_str(),
               std::strerror(errno));
  return zarqenta::exit_status::kFailure;
}

}  // namespace

// The module's entry, called by the launcher that carries it (src/platform/launcher) as its
// main() would be.
extern "C" __attribute__((visibility("default"))) int ZarqentaViewerMain(int argc, char** argv) {
  // The benchmark's variant marks the phases of its start (bench/start_phases.h); this one: the
  // launcher has loaded the module.
  zarqenta::desktop::EnableStartPhases(zarqenta::desktop::FirstPaintSetting());
  zarqenta::desktop::MarkStartPhase("module-loaded");
  // Before anything is read: no core file ever holds the document's text, nor a page of it.
  zarqenta::posix::LimitCoresToNone();
  // The web process a viewer started of itself (web_process.h): no argument, a mark in the
  // environment and a socket from its parent. It holds no page of the document, and its web
  // engine's sandbox needs it dumpable (abnormal_end.h): cores are limited, no more.
  if (const auto viewer = zarqenta::desktop::web_process::StartedAsWebProcess();
      viewer && argc > 0) {
    return zarqenta::desktop::web_process::RunWebProcess(*viewer, argv[0]);
  }
  // The viewer and the message process are marked as never dumped as well (the mark goes at
  // exec, so each process of the program's own marks itself).
  zarqenta::posix::NeverDumpCore();
  // The one argument the program acts on, given only by the program itself.
  if (zarqenta::desktop::IsMessageProcess(argc, argv)) return ShowMessageFromParent(argv[0]);
  if (!HasDisplay()) {
    std::fputs("zarqenta: no display; run it on a desktop, or under xvfb-run -a\n", stderr);
    return 1;
  }
  using zarqenta::desktop::OpenRequest;
  const OpenRequest request = zarqenta::desktop::ReadOpenRequest(
      argc, const_cast<const char* const*>(argv), zarqenta::posix::OwnFilePath());
  if (request.kind == OpenRequest::Kind::Usage) {
    std::fputs("usage: zarqenta FILE\n  shows the Zarqenta file FILE without running it\n", stderr);
    return zarqenta::exit_status::kRefused;
  }
  if (request.kind == OpenRequest::Kind::Missing) return ChooseAndOpen(argc, argv);
  const std::string ownFile =
      request.kind == OpenRequest::Kind::Named ? request.path : zarqenta::posix::OwnFilePath();
  // The settings block, read and decoded once for the whole run: the embedded page below, then
  // the launch sequence and the viewer, take this store.
  zarqenta::DocumentState started = [&] {
    zarqenta::posix::PosixFiles files;
    return zarqenta::ReadStartSettings(files, ownFile);
  }();
  zarqenta::desktop::MarkStartPhase("settings-read");
  // Read while everything up to the first window is done.
  zarqenta::desktop::FontWarmUp fonts;
  // On X11 a web page is shown by a web process of its own, which takes the web engine away with
  // the page. Elsewhere the web engine is loaded into this process; a splash page carried in the
  // file is then served under a scheme of the program's own, which the web engine takes only
  // before the application exists.
  // A viewer on the Qt its portable file carries shows a page only through a web process on the
  // system's Qt, never with the system's web engine in its own process (web/carried_qt.h).
  std::unique_ptr<zarqenta::desktop::WebViews> web;
  if (zarqenta::desktop::RunsOnCarriedQt() && !(zarqenta::desktop::WebProcessesPossible() &&
                                                zarqenta::desktop::SystemWebEngineAvailable())) {
    web = std::make_unique<zarqenta::desktop::NoWebViews>();
  } else if (zarqenta::desktop::WebProcessesPossible()) {
    web = std::make_unique<zarqenta::desktop::WebProcessViews>(
        zarqenta::posix::OwnFilePath(), argc > 0 ? argv[0] : "zarqenta", ownFile);
  } else if (auto page = started.settingsFailure ? nullptr
                                                 : zarqenta::desktop::ReadEmbeddedPageFiles(
                                                       ownFile, started.settings)) {
    auto module = std::make_unique<zarqenta::desktop::WebModule>();
    try {
      module->ServeEmbeddedPage(std::move(page));
      web = std::move(module);
    } catch (const zarqenta::Failure&) {
      // The splash page then fails to show, and the reader is told.
    }
  }

  // Nothing else on the command line counts: Qt sees only the program's name.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  // Qt::AA_ShareOpenGLContexts is not set here: it would make an OpenGL context at every start.
  // The web engine's shared context is made when a page is first shown (web_module.h).
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);
  zarqenta::desktop::MarkStartPhase("qapplication");
  zarqenta::desktop::GiveReaderQtEnvironmentBack();

  // Told to end by any signal that can be caught, or the display gone: the working copy goes
  // all the same.
  zarqenta::posix::DeleteAtSignalsAndExit();

  zarqenta::desktop::QtHost host(
      zarqenta::desktop::HostOptions{.firstPaintSetting = zarqenta::desktop::FirstPaintSetting(),
                                     .web = std::move(web),
                                     .fonts = &fonts,
                                     .ownFile = ownFile});
  zarqenta::ProgramRun program(host.Parts(), std::move(started));
  zarqenta::desktop::RunGuarded([&program] { program.Start(); });
  if (host.windows.WindowCount() == 0) return 0;
  return app.exec();
}
