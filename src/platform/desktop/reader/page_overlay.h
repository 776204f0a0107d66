#pragma once

// Where the reader is: a small label over the bottom right corner of the PDF view's shown area
// with the page and the count ("12 / 311", or the document's own label first: "xii (12 / 311)"),
// shown as the page changes and faded out after a second and a half; and the field to go to a
// page by its label or its number (page_labels.h), in the same place, opened by Ctrl+G or a
// digit, which says "No page xyz" in its place when the text typed is neither; and there too a
// note that tells the reader why a key did nothing (an action the publisher forbids), shown
// longer and faded the same way, asking nothing. None of it is there at rest.

#include <QFrame>
#include <QString>
#include <functional>

#include "reader/page_labels.h"

class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPropertyAnimation;
class QTimer;

namespace zarqenta::desktop {

class EngineWatchdog;
class PdfView;

class PageOverlay : public QFrame {
 public:
  // How long the page stays shown before it fades, and how long the fade takes.
  static constexpr int kShownMs = 1500;
  static constexpr int kFadeMs = 300;
  // How long a note stays before it fades.
  static constexpr int kNoteShownMs = 4000;

  explicit PageOverlay(PdfView& view);

  // "n / count", with the document's label of the page before it when it has one of its own;
  // asked of the engine under its lock and `watchdog`'s watch.
  static QString PageText(QPdfDocument& document, int page, EngineWatchdog* watchdog = nullptr);

  // Shows the page the reader is on now, for a while.
  void ShowPage(int page);
  // Shows the zoom ("150 %") in the page's place, for a while.
  void ShowZoom(double zoom);
  // What the overlay's label says.
  QString Text() const;
  // The longest text the field takes.
  static constexpr int kMostTyped = 40;

  // Opens the field to go to a page with `typed` in it; Enter goes to the page of that label,
  // else of that number, or tells the reader there is none; Escape closes it.
  void OpenGoTo(const QString& typed);
  bool GoToOpen() const;
  // Shows the note beside the page the reader is on, for a while; a later note takes its place.
  void ShowNote(const QString& text);
  // The note shown, or empty.
  QString Note() const;
  // Gone at once, the note with it.
  void Dismiss();
  // A new document: gone, and its labels forgotten.
  void DocumentChanged();
  // Follows the view's shown area.
  void Place();
  // Called just before it goes to another place of the document.
  std::function<void()> onJump;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CloseGoTo();
  void ShowLabel(const QString& text);
  void Fade();

  PdfView& view_;
  QLabel* label_;
  QLabel* note_;
  QLineEdit* field_;
  QGraphicsOpacityEffect* opacity_;
  QPropertyAnimation* fade_;
  QTimer* hold_;
  PageLabels labels_;
};

}  // namespace zarqenta::desktop
