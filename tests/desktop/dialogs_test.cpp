// The password prompt on Qt's offscreen platform: a masked field, what was typed as a Secret on
// OK (UTF-8, whatever its characters), an empty one on Cancel.

#include "host/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <optional>
#include <string>

namespace zarqenta::desktop {
namespace {

TEST(PasswordPrompt, OkGivesWhatWasTypedAndCancelNothing) {
  struct Case {
    const char* what;
    QString typed;
    bool ok;
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {"OK", QString("Zq pass 1"), true, "Zq pass 1"},
      {"OK, not ASCII",
       QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                         "e \xf0\x9f\x94\x91"),
       true,
       "Gr\xc3\xbc\xc3\x9f"
       "e \xf0\x9f\x94\x91"},
      {"OK with nothing typed", QString(), true, ""},
      {"Cancel after typing", QString("Zq pass 2"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<bool> masked;
    // Once the dialog is up: type into its field, then OK or Cancel.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* field = dialog->findChild<QLineEdit*>();
      ASSERT_NE(field, nullptr);
      masked = field->echoMode() == QLineEdit::Password;
      field->setText(c.typed);
      if (c.ok) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    const Secret entry = AskForPassword("Enter password:", "Password Required");
    EXPECT_EQ(entry.View(), c.expected);
    EXPECT_EQ(masked, std::optional<bool>(true));
  }
}

}  // namespace
}  // namespace zarqenta::desktop
