#pragma once

// The dialogs of a run on Qt: the modal dialogs of dialogs.h, each message counted while it is
// up, for the working copy's fill holds its failure until the last is answered; and the note
// over a window's PDF view.

#include <optional>
#include <string>
#include <string_view>

#include "base/host.h"

namespace zarqenta::desktop {

class QtWindowSystem;
class WorkingCopyFill;

class QtDialogs : public Dialogs {
 public:
  // `windows`: where a note is shown. `fill`: told of each message box shown and answered.
  QtDialogs(QtWindowSystem& windows, WorkingCopyFill& fill) : windows_(windows), fill_(fill) {}
  QtDialogs(const QtDialogs&) = delete;
  QtDialogs& operator=(const QtDialogs&) = delete;

  void MessageBox(std::string_view text, int style,
                  std::optional<std::string_view> title = std::nullopt) override;
  std::string InputPrompt(std::string_view prompt, std::string_view title, Echo echo) override;
  // Over the form's PDF view; a window without one shows it as a message box.
  void ShowNote(Form& form, std::string_view text) override;
  Secret PasswordPrompt(std::string_view prompt, std::string_view title) override;

 private:
  QtWindowSystem& windows_;
  WorkingCopyFill& fill_;
};

}  // namespace zarqenta::desktop
