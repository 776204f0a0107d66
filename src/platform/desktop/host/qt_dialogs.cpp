/*
 * Passes each prompt straight to its modal dialog, but brackets a message box with two calls to
 * the fill, so that the fill knows how long the message is up.
 */
#include "host/qt_dialogs.h"

#include <QString>

#include "document/working_copy_fill.h"
#include "host/dialogs.h"
#include "host/qt_window.h"
#include "host/qt_window_system.h"

namespace zarqenta::desktop {

void QtDialogs::MessageBox(std::string_view text, int style,
                           std::optional<std::string_view> title) {
  fill_.MessageShown();
  ShowMessageBox(text, style, title.value_or(kApplicationTitle));
  fill_.MessageAnswered();
}

std::string QtDialogs::InputPrompt(std::string_view prompt, std::string_view title, Echo echo) {
  return AskForText(prompt, title, echo);
}

void QtDialogs::ShowNote(Form& form, std::string_view text) {
  QtWindow* window = windows_.Find(form);
  // A note that finds no window, or that the window does not take, goes through MessageBox and so
  // is counted too.
  if (window != nullptr && window->ShowNote(QString::fromUtf8(text.data(), qsizetype(text.size()))))
    return;
  MessageBox(text, kInformation);
}

Secret QtDialogs::PasswordPrompt(std::string_view prompt, std::string_view title) {
  return AskForPassword(prompt, title);
}

}  // namespace zarqenta::desktop
