#pragma once

// The modal dialogs on Qt: the message box and the input prompt. Texts are UTF-8 and shown as
// plain text.

#include <string>
#include <string_view>

#include "base/host.h"
#include "base/secret.h"

namespace zarqenta::desktop {

// A message box with one OK button and the icon the style's icon bits (16 critical, 32 question,
// 48 warning, 64 information) ask for; its button bits always mean OK here.
void ShowMessageBox(std::string_view text, int style, std::string_view title);

// A prompt with one text field, shown as `echo` asks, and OK and Cancel. Cancel or closing
// gives empty text. The dialog's own copies of what was typed are overwritten before it goes.
std::string AskForText(std::string_view prompt, std::string_view title, Echo echo);

// The same prompt with a masked field, for a password: what was typed as a Secret, taken out of
// the field once; the field is emptied and the string Qt handed over overwritten. Cancel or
// closing gives an empty Secret.
Secret AskForPassword(std::string_view prompt, std::string_view title);

}  // namespace zarqenta::desktop
