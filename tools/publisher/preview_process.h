#pragma once

// The splash preview in a process of its own: the publisher's executable started again, marked
// by kPreviewProcessVariable (the publisher's process id, which must be its parent). It alone
// loads the web engine, so the publisher's window starts without it, and the engine and its
// helper processes end when the preview closes. The window sends it the form, a line a change,
// on its standard input; the preview ends when that input ends, and with the window.

#include <QByteArray>
#include <QObject>
#include <optional>

#include "publisher/publisher_form.h"

class QProcess;

namespace zarqenta::publisher {

inline constexpr char kPreviewProcessVariable[] = "ZARQENTA_PUBLISHER_PREVIEW";

// What the window tells the preview: the form as it stands, and whether to come to the front.
struct PreviewMessage {
  PublisherForm form;
  bool raise = false;
};
// One line: the form's remembered keys and its document, percent-encoded, then '\n'.
QByteArray EncodePreviewMessage(const PreviewMessage& message);
// A line without its '\n'; none for one that is not a message.
std::optional<PreviewMessage> DecodePreviewMessage(const QByteArray& line);

// The window's side: starts the preview when it is asked for and keeps it to the form.
class PreviewProcess : public QObject {
  Q_OBJECT

 public:
  explicit PreviewProcess(QObject* parent = nullptr);
  ~PreviewProcess() override;

  bool Running() const;
  // Starts the preview if it is not running, and brings it to the front with the form.
  void Show(const PublisherForm& form);
  // The form, when the preview runs.
  void Update(const PublisherForm& form);
  // Ends the preview: its input closed, then a moment to go.
  void Close();

 private:
  QProcess* process_ = nullptr;
};

// The preview's side. Whether this process is a preview the publisher's window started (the
// variable is removed either way, so that nothing the preview starts sees it).
bool IsPreviewProcess();
// Runs the preview until its input ends or its window is closed; the exit status.
int RunPreviewProcess(int argc, char** argv);

}  // namespace zarqenta::publisher
