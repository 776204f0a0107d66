// The start-up window: its Load event runs the launch sequence under the one error handler of
// the start, and as the splash window its button leads on to the viewer.

#include "startup/startup_window.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/exit_status.h"
#include "base/failure.h"
#include "base/file_name.h"
#include "base/names.h"
#include "base/reader_messages.h"
#include "base/value.h"
#include "base/web_address.h"
#include "container/embedded_page.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"
#include "container/opening_refusal.h"
#include "splash/splash_layout.h"
#include "startup/password_gate.h"
#include "startup/seen_publishers.h"

namespace zarqenta {

namespace {

// The splash window may show the public web, or the page the file carries at the address the
// viewer serves it under; never a file of the reader's machine or an address of its networks.
// No address at all leaves the page blank, as it always did.
void CheckSplashAddress(const SettingsStore& settings) {
  const std::string address = settings.Read(setting::kSplashAddress).ToText();
  if (address.empty()) return;
  if (!settings.Read(setting::kEmbeddedPageSize).IsEmpty() &&
      address.starts_with(EmbeddedPageAddress(""))) {
    return;
  }
  if (const std::string problem = PublicWebAddressProblem(address); !problem.empty()) {
    throw RefusedSplashAddress(problem);
  }
}

}  // namespace

const WindowDesign& StartupWindow::Design() const {
  return StartupDesign();
}

void StartupWindow::Load() {
  StartStep step = StartStep::ReadingFile;
  try {
    LaunchSequence(step);
  } catch (const Failure& failure) {
    // The one handler of the start. A working copy that another program holds is reported as
    // it always was; every other failure is told in plain words. Either way the start ends
    // here, and nothing it wrote stays behind.
    if (step == StartStep::WorkingCopy && failure.Number() == err::kPermissionDenied) {
      host_.dialogs.MessageBox("File already exist", kInformation);
    } else {
      host_.dialogs.MessageBox(StartFailureMessage(step, failure), kCritical);
    }
    try {
      DeleteWorkingCopy(host_.files, state_);
    } catch (const Failure&) {
      // The platform deletes it as the process ends.
    }
    host_.process.EndProcess(exit_status::kFailure);
  }
}

void StartupWindow::LaunchSequence(StartStep& step) {
  // Read where the run started (ReadStartSettings); a block that could not be read is the
  // first failure of the start.
  if (state_.settingsFailure) throw *state_.settingsFailure;
  // A file that needs a newer viewer, or has expired, is refused before anything is read of it.
  if (const std::optional<std::string> refusal =
          SettingsRefusal(state_.settings, host_.process.Now())) {
    host_.dialogs.MessageBox(*refusal, kCritical);
    host_.process.EndProcess(exit_status::kFailure);
  }
  // Every setting the start acts on is checked before anything is written.
  const std::string workingName = state_.settings.Read(setting::kWorkingName).ToText();
  if (workingName.empty() || !IsPlainFileName(workingName)) throw Failure(err::kBadFileName);
  const bool splash = state_.settings.Read(setting::kSplash).EqualsTrue();
  if (splash) {
    CheckSplashSettings(state_.settings);
    CheckSplashAddress(state_.settings);
  }
  const bool encrypted = IsEncrypted(state_.settings);
  SignatureCheck signature;
  {
    Files& files = host_.files.FileTable();
    files.Open(kOwnFile, host_.files.OwnFilePath(), FileMode::Read);
    FileGuard own(files, kOwnFile);
    const std::int64_t length = files.Length(kOwnFile);
    // The signature first: it holds the digests of the parts, the splash page's among them.
    signature = CheckSignature(files, kOwnFile, host_.crypto, state_.settings, state_.settingsBlock,
                               length);
    if (const std::optional<std::string> refusal = SignatureRefusal(signature)) {
      host_.dialogs.MessageBox(*refusal, kCritical);
      host_.process.EndProcess(exit_status::kFailure);
    }
    // What the key derivation will be asked to do is checked before it is asked.
    if (encrypted)
      (void)EncryptionOf(state_.settings, DocumentRegionOf(state_.settings, length).size);
  }
  // The splash page, whole and as its digest names it, before any of it is served.
  if (splash) CheckEmbeddedPage(host_.files, host_.crypto, state_);
  IdentifyFile(host_.files, host_.crypto, state_);

  if (host_.process.PreviousInstance(state_.identity)) {
    host_.dialogs.MessageBox("Exe already running", kInformation);
    host_.process.RaisePreviousInstance();
    host_.process.EndProcess(exit_status::kAlreadyRunning);
  }
  host_.files.RemoveLeftCopies();
  // Before anything of the document shows, and before the reader is asked for a password.
  CheckPublisherKey(signature);

  if (encrypted ? !EncryptedPasswordAccepted(host_.files, host_.dialogs, host_.crypto, state_)
                : !PasswordAccepted(host_.dialogs, state_.settings)) {
    // Refused before the working copy is written.
    host_.dialogs.MessageBox("Invalid Password", kCritical, "Sorry!");
    host_.process.EndProcess(exit_status::kRefused);
  }

  step = StartStep::WorkingCopy;
  ExtractDocument(host_.files, host_.crypto, state_);

  step = StartStep::ShowingDocument;
  Me().Set("Caption", Value::Text(state_.settings.Read(setting::kCaption).ToText()));
  splashChoice = state_.settings.Read(setting::kSplash).EqualsTrue() ? 1 : 0;
  if (splashChoice == 1) {
    step = StartStep::SplashPage;
    try {
      SplashLayout(Me(), state_.settings, host_.windows.AvailableScreen());
    } catch (const Failure& failure) {
      // A web engine this computer can't load leaves the welcome page out, not the document.
      if (failure.Number() != err::kCantCreateObject) throw;
      WebEngineUnavailable();
    }
  } else {
    // Unloaded within its own Load, the start-up window is never seen.
    ShowViewer();
  }
}

void StartupWindow::ShowViewer() {
  host_.windows.Show(viewer_);  // the viewer is visible before the start-up window goes
  host_.windows.Unload(*this);
}

void StartupWindow::CheckPublisherKey(const SignatureCheck& signature) {
  std::optional<std::string> key;
  if (signature.state == SignatureState::Holds && signature.signature) {
    key = KeyText(signature.signature->publicKey);
    state_.signedBy = ShortFingerprint(host_.crypto, signature.signature->publicKey);
  }
  const PublisherCheck check = CheckPublisher(host_.crypto, host_.reader.RecallPublishers(),
                                              NamesOfFile(state_.settings), key);
  if (check.remembered) host_.reader.KeepPublishers(*check.remembered);
  // The reader is told and the file opens: the note is what the reader needs to judge it.
  if (check.note) host_.dialogs.MessageBox(*check.note, kExclamation);
}

void StartupWindow::Click(std::string_view control) {
  if (SameMemberName(control, names::kContinueButton)) ShowViewer();
}

void StartupWindow::WebEngineUnavailable() {
  if (!IsLoaded() || viewer_.IsLoaded()) return;
  ShowViewer();
  if (viewer_.IsLoaded()) host_.dialogs.ShowNote(viewer_, WelcomePageUnavailableNote());
}

}  // namespace zarqenta
