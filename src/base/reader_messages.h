#pragma once

// What the reader is told when a branded file can't be shown: what is wrong and what to do,
// in plain words, with the failure's number and description underneath; and why an action the
// publisher forbids is not carried out.

#include <string>
#include <vector>

#include "base/failure.h"
#include "base/reader_keys.h"

namespace zarqenta {

// The words for a damaged file; the launcher tells them too, of a file cut short of the viewer
// it carries.
inline constexpr const char* kDamagedFileText =
    "This file is damaged or incomplete. Download it again or ask its publisher for a new copy.";

// The step of the start that failed, which the words depend on.
enum class StartStep {
  ReadingFile,      // the program's own file and its settings
  WorkingCopy,      // the working folder and the copy of the document
  ShowingDocument,  // the first window of the document
  SplashPage,       // the splash window
};

// A folder the program keeps its files in (working copies, locks) that it refused: 75, whose
// description names the folder and why ("The folder /tmp/zarqenta-1000 belongs to another
// user"). Several refusals are told together (UnusableFolders).
Failure UnusableFolder(const std::string& folder, const std::string& why);
Failure UnusableFolders(const std::vector<Failure>& refusals);
// Whether a failure is one of those: a refused folder that it names.
bool NamesUnusableFolder(const Failure& failure);

// A splash address the file carries that is not on the public web (PublicWebAddressProblem of
// base/web_address.h gives `why`): 321, an unsafe file, whose description says why. The start
// tells the reader the file may not show it, and shows nothing.
Failure RefusedSplashAddress(const std::string& why);
// Whether a failure is that one.
bool IsRefusedSplashAddress(const Failure& failure);

// The message for a failure of the start.
std::string StartFailureMessage(StartStep step, const Failure& failure);

// The message for a document the viewer can't show.
std::string DocumentFailureMessage(const Failure& failure);

// A document read from the file that is not the one its digests name (a chunk that differs):
// 321, told as a damaged file, wherever it is found.
Failure ChangedDocument();
bool IsChangedDocument(const Failure& failure);

// Why an action the publisher's switch forbids is not carried out, in a line shown as a note
// over the document (a refused key asks nothing of the reader); empty for PublisherSwitch::None.
std::string RefusedActionMessage(PublisherSwitch forbiddenBy);

// The one line over the document when the file's welcome page can't be shown because this
// computer can't run the web engine: the document is shown all the same.
std::string WelcomePageUnavailableNote();

// The prompt for a document's own password; `tries` counts the wrong entries so far.
std::string DocumentPasswordPrompt(const std::string& documentName, int tries);

}  // namespace zarqenta
