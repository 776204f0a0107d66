// The desktop viewer: the program on its Qt host.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/run_state.h"
#include "posix/abnormal_end.h"
#include "qt_host.h"
#include "uncaught_failure.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs("zarqenta: no display; run it on a desktop, or under xvfb-run -a\n", stderr);
    return 1;
  }
  // The program takes no command line: Qt sees only the program's name.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  // Qt::AA_ShareOpenGLContexts is not set here: it would make an OpenGL context at every start.
  // The web engine's shared context is made when a page is first shown (web_module.h).
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);

  // Told to end, or the display gone: the working copy goes all the same.
  zarqenta::posix::DeleteAtSignalsAndExit();

  zarqenta::desktop::QtHost host;
  zarqenta::RunState program(host);
  zarqenta::desktop::Dispatch([&program] { program.Start(); });
  if (host.WindowCount() == 0) return 0;
  return app.exec();
}
