#include "x11_message.h"

// The types alone: every call goes through libX11 loaded at run time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarqenta::launcher {

namespace {

// The calls taken from libX11.so.6.
struct Xlib {
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XCloseDisplay) closeDisplay;
  decltype(&XCreateSimpleWindow) createSimpleWindow;
  decltype(&XStoreName) storeName;
  decltype(&XSelectInput) selectInput;
  decltype(&XInternAtom) internAtom;
  decltype(&XSetWMProtocols) setWMProtocols;
  decltype(&XMapWindow) mapWindow;
  decltype(&XNextEvent) nextEvent;
  decltype(&XLoadQueryFont) loadQueryFont;
  decltype(&XFreeFont) freeFont;
  decltype(&XCreateGC) createGC;
  decltype(&XFreeGC) freeGC;
  decltype(&XSetFont) setFont;
  decltype(&XSetForeground) setForeground;
  decltype(&XDrawString) drawString;
  decltype(&XDrawRectangle) drawRectangle;
  decltype(&XLookupKeysym) lookupKeysym;
  decltype(&XDestroyWindow) destroyWindow;
  decltype(&XTextWidth) textWidth;
};

template <typename F>
bool Take(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

bool Load(void* library, Xlib& x) {
  return Take(library, "XOpenDisplay", x.openDisplay) &&
         Take(library, "XCloseDisplay", x.closeDisplay) &&
         Take(library, "XCreateSimpleWindow", x.createSimpleWindow) &&
         Take(library, "XStoreName", x.storeName) && Take(library, "XSelectInput", x.selectInput) &&
         Take(library, "XInternAtom", x.internAtom) &&
         Take(library, "XSetWMProtocols", x.setWMProtocols) &&
         Take(library, "XMapWindow", x.mapWindow) && Take(library, "XNextEvent", x.nextEvent) &&
         Take(library, "XLoadQueryFont", x.loadQueryFont) &&
         Take(library, "XFreeFont", x.freeFont) && Take(library, "XCreateGC", x.createGC) &&
         Take(library, "XFreeGC", x.freeGC) && Take(library, "XSetFont", x.setFont) &&
         Take(library, "XSetForeground", x.setForeground) &&
         Take(library, "XDrawString", x.drawString) &&
         Take(library, "XDrawRectangle", x.drawRectangle) &&
         Take(library, "XLookupKeysym", x.lookupKeysym) &&
         Take(library, "XDestroyWindow", x.destroyWindow) &&
         Take(library, "XTextWidth", x.textWidth);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;

}  // namespace

bool ShowX11Message(const std::string& title, const std::string& text) {
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  Xlib x{};
  Display* display = Load(library, x) ? x.openDisplay(nullptr) : nullptr;
  if (display == nullptr) {
    dlclose(library);
    return false;
  }
  XFontStruct* font = x.loadQueryFont(display, "fixed");
  const int lineHeight = font != nullptr ? font->ascent + font->descent + 2 : 15;
  const int ascent = font != nullptr ? font->ascent : 11;
  const std::vector<std::string> lines = Lines(text);
  int widest = kButtonWidth;
  for (const std::string& line : lines) {
    const int width = font != nullptr
                          ? x.textWidth(font, line.c_str(), static_cast<int>(line.size()))
                          : static_cast<int>(line.size()) * 6;
    widest = std::max(widest, width);
  }
  const int width = widest + 2 * kMargin;
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;
  const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  const int buttonX = (width - kButtonWidth) / 2;
  const int buttonY = kMargin + textHeight + kMargin;

  const int screen = DefaultScreen(display);
  const unsigned long black = BlackPixel(display, screen);
  const unsigned long white = WhitePixel(display, screen);
  const Window window =
      x.createSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 1, black, white);
  x.storeName(display, window, title.c_str());
  x.selectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask);
  Atom deleteWindow = x.internAtom(display, "WM_DELETE_WINDOW", False);
  x.setWMProtocols(display, window, &deleteWindow, 1);
  GC gc = x.createGC(display, window, 0, nullptr);
  if (font != nullptr) x.setFont(display, gc, font->fid);
  x.setForeground(display, gc, black);
  x.mapWindow(display, window);

  for (bool open = true; open;) {
    XEvent event;
    x.nextEvent(display, &event);
    switch (event.type) {
      case Expose: {
        if (event.xexpose.count != 0) break;
        int y = kMargin + ascent;
        for (const std::string& line : lines) {
          x.drawString(display, window, gc, kMargin, y, line.c_str(),
                       static_cast<int>(line.size()));
          y += lineHeight;
        }
        x.drawRectangle(display, window, gc, buttonX, buttonY, kButtonWidth, kButtonHeight);
        const char* ok = "OK";
        const int okWidth = font != nullptr ? x.textWidth(font, ok, 2) : 12;
        x.drawString(display, window, gc, buttonX + (kButtonWidth - okWidth) / 2,
                     buttonY + (kButtonHeight + ascent) / 2 - 1, ok, 2);
        break;
      }
      case KeyPress: {
        const KeySym key = x.lookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape) open = false;
        break;
      }
      case ButtonPress:
        if (event.xbutton.x >= buttonX && event.xbutton.x < buttonX + kButtonWidth &&
            event.xbutton.y >= buttonY && event.xbutton.y < buttonY + kButtonHeight) {
          open = false;
        }
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) open = false;
        break;
      default:
        break;
    }
  }
  x.freeGC(display, gc);
  if (font != nullptr) x.freeFont(display, font);
  x.destroyWindow(display, window);
  x.closeDisplay(display);
  dlclose(library);
  return true;
}

}  // namespace zarqenta::launcher
