#pragma once

// The keys' help: every key of the reader-key table (base/reader_keys.h) beside what it does, in
// a panel over the middle of the PDF view's shown area, opened by F1 or ? and closed by them
// again, by Escape or by a click. Not there until asked for.

#include <QFrame>
#include <QString>
#include <utility>
#include <vector>

class QLabel;

namespace zarqenta::desktop {

class PdfView;

class HelpOverlay : public QFrame {
 public:
  explicit HelpOverlay(PdfView& view);

  // Each action of the table with the keys that reach it, as the reader reads them ("Ctrl+F",
  // "Ctrl+wheel up", "Mouse back button"), in the table's order of actions.
  static std::vector<std::pair<QString, QStringList>> Rows();
  // A key of the table as the help shows it.
  static QString KeyName(std::string_view keyText);

  void Toggle();
  bool IsOpen() const { return isVisible(); }
  void Close();
  // Follows the view's shown area.
  void Place();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PdfView& view_;
  QLabel* text_;
};

}  // namespace zarqenta::desktop
