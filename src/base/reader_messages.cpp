/*
 * Turns failures into the text a reader sees: a plain explanation with advice, then the error
 * number and description underneath. Some failures share a number with others and are told apart
 * by the wording of their description, so the functions that make them and the ones that recognise
 * them use the same constants. The start message depends on the step that failed as well as on the
 * failure, while the document message depends on the failure alone. The remaining functions give
 * the texts for refused actions, a missing welcome page and the password prompt.
 */
#include "base/reader_messages.h"

#include <string_view>

namespace zarqenta {

namespace {

constexpr const char* kDamaged = kDamagedFileText;

// These texts are both shown to the reader and matched against descriptions. A failure built
// elsewhere with its own copy of the wording would stop being recognised as soon as one side
// changed.
constexpr std::string_view kFolderPrefix = "The folder ";
constexpr std::string_view kChangedDocument = "The document does not match its digests";
constexpr std::string_view kSplashAddressPrefix = "The splash page's address is refused: ";

// The description has to stay in the message: the texts that say "named below" rely on it to show
// the folder or the refused address.
std::string WithNumber(const std::string& text, const Failure& failure) {
  return text + "\n\nError " + std::to_string(failure.Number()) + ": " + failure.Description();
}

// Goes from the most specific to the least: first failures known by their description, then
// numbers that mean the same at any step, then the step itself. Moving the step's switch up would
// hide the earlier answers, since its defaults catch every number.
std::string StartText(StartStep step, const Failure& failure) {
  // A folder of the program's own that was refused is no fault of the file, whichever step
  // met it: the reader is told which folder, and why, underneath.
  if (NamesUnusableFolder(failure)) {
    return "Zarqenta can't use a folder it keeps its files in (named below). Remove that "
           "folder, or make it yours alone, then start the file again.";
  }
  // This failure carries kInvalidFormat, so without the test the reading step would call the file
  // damaged, and the splash step would say only that the page can't be shown.
  if (IsRefusedSplashAddress(failure)) {
    return "This file asks to show its welcome page from a place that is not on the public web "
           "(named below), such as this computer or your own network. Zarqenta does not open "
           "it. Ask the file's publisher for a new copy.";
  }
  const int number = failure.Number();
  switch (number) {
    case err::kOutOfMemory:
      return "There is not enough memory to open this file. Close other programs and start it "
             "again.";
    case err::kDiskFull:
      return "There is not enough free space to open this document. Free some space on your "
             "disk and start the file again.";
    case err::kNotZarqentaFile:
      return "This is not a Zarqenta file, so Zarqenta can't show it: it carries no document "
             "from a publisher. Open it with the program it was made for.";
    case err::kPlainPdfFile:
      return "This is a PDF document, not a Zarqenta file. Open it with a PDF viewer, such as "
             "your desktop's document viewer.";
    case err::kNoMemoryFolder:
      return "This document is protected, so its copy is kept in memory only, and there is not "
             "enough memory free for it (in your runtime folder or /dev/shm). Close other "
             "programs and start the file again.";
    // Other numbers mean different things at different steps: kPathFileAccess is about the file
    // itself while reading it, but about the working folder while copying the document out.
    default:
      break;
  }
  switch (step) {
    case StartStep::ReadingFile:
      switch (number) {
        case err::kFileNotFound:
        case err::kPathNotFound:
        case err::kPermissionDenied:
        case err::kPathFileAccess:
          return "This file can't be read. Check that it is still there and that you may read "
                 "it, then start it again.";
        default:
          // What the file carries can't be read or can't be used: its settings, its document's
          // place, its working-copy name, its splash size.
          return kDamaged;
      }
    case StartStep::WorkingCopy:
      switch (number) {
        case err::kPathFileAccess:
        case err::kPathNotFound:
        case err::kPermissionDenied:
          return "Zarqenta can't use its working folder. Check that your runtime folder (or "
                 "/tmp) and ~/.cache belong to you alone and have free space, then start the "
                 "file again.";
        // Here the fault lies in what the file carries, so starting it again would not help,
        // unlike the default below.
        case err::kInputPastEnd:
        case err::kInvalidFormat:
          return kDamaged;
        default:
          return "The document in this file could not be copied out of it. Start the file "
                 "again; if this happens again, ask its publisher for a new copy.";
      }
    case StartStep::ShowingDocument:
      return "The document in this file can't be shown. Ask its publisher for a new copy.";
    case StartStep::SplashPage:
      return "The welcome page of this file can't be shown. Ask its publisher for a new copy.";
  }
  return kDamaged;
}

// Gives the end of a sentence that DocumentFailureMessage begins, so each text starts in lower
// case after "can't be opened: " and closes with its own full stop.
std::string DocumentReason(int number) {
  switch (number) {
    case err::kDocumentPassword:
      return "its password was not given.";
    case err::kDocumentTooSlow:
      return "it takes too long to read, and may be damaged. Ask its publisher for a new copy.";
    case err::kFileNotFound:
      return "its working copy is gone. Start the file again.";
    case err::kOutOfMemory:
      return "there is not enough memory. Close other programs and start the file again.";
    case err::kPermissionDenied:
      return "another program holds its working copy. Close it and start the file again.";
    default:
      return "it is not a PDF document, or it is damaged. Ask its publisher for a new copy.";
  }
}

}  // namespace

Failure ChangedDocument() {
  return Failure(err::kInvalidFormat, std::string(kChangedDocument));
}

// The number alone is not enough, because a refused splash address has kInvalidFormat too. The
// description must match in full, with nothing added to it.
bool IsChangedDocument(const Failure& failure) {
  return failure.Number() == err::kInvalidFormat && failure.Description() == kChangedDocument;
}

// `why` continues the sentence after the folder's name: "/tmp/x" and "belongs to another user."
// give "The folder /tmp/x belongs to another user."
Failure UnusableFolder(const std::string& folder, const std::string& why) {
  return Failure(err::kPathFileAccess, std::string(kFolderPrefix) + folder + " " + why);
}

// Joins the refusals that name a folder with "; " and skips the others, in the order given and
// without dropping repeats. The joined text still begins with the folder prefix, so
// NamesUnusableFolder recognises the result just as it does a single refusal.
Failure UnusableFolders(const std::vector<Failure>& refusals) {
  std::string told;
  for (const Failure& refusal : refusals) {
    if (!NamesUnusableFolder(refusal)) continue;
    if (!told.empty()) told += "; ";
    told += refusal.Description();
  }
  // With no folder to name, the failure is made from the number alone, and StartText then words it
  // by the step.
  return told.empty() ? Failure(err::kPathFileAccess) : Failure(err::kPathFileAccess, told);
}

// The prefix is needed because kPathFileAccess also stands for an ordinary file that can't be
// read, where advice about removing a folder would be wrong.
bool NamesUnusableFolder(const Failure& failure) {
  return failure.Number() == err::kPathFileAccess &&
         std::string_view(failure.Description()).starts_with(kFolderPrefix);
}

Failure RefusedSplashAddress(const std::string& why) {
  return Failure(err::kInvalidFormat, std::string(kSplashAddressPrefix) + why);
}

bool IsRefusedSplashAddress(const Failure& failure) {
  return failure.Number() == err::kInvalidFormat &&
         std::string_view(failure.Description()).starts_with(kSplashAddressPrefix);
}

std::string StartFailureMessage(StartStep step, const Failure& failure) {
  return WithNumber(StartText(step, failure), failure);
}

std::string DocumentFailureMessage(const Failure& failure) {
  // Tested first because DocumentReason has no case for kInvalidFormat and would say the document
  // is not a PDF or is damaged.
  if (IsChangedDocument(failure)) return WithNumber(kDamaged, failure);
  return WithNumber(
      "The document in this file can't be opened: " + DocumentReason(failure.Number()), failure);
}

// Takes what ForbiddingSwitch returns. An empty text means that nothing forbids the action, so
// there is no message to show.
std::string RefusedActionMessage(PublisherSwitch forbiddenBy) {
  switch (forbiddenBy) {
    case PublisherSwitch::None:
      return {};
    case PublisherSwitch::NoPrint:
      return "The publisher of this document does not allow printing it.";
    case PublisherSwitch::NoCopy:
      return "The publisher of this document does not allow copying its text.";
  }
  return {};
}

std::string WelcomePageUnavailableNote() {
  return "This file's welcome page can't be shown on this computer; here is its document.";
}

// `tries` counts the passwords already given: at 0 the prompt only asks, and from 1 on it first
// says that the last one was wrong.
std::string DocumentPasswordPrompt(const std::string& documentName, int tries) {
  std::string prompt = "The document \"" + documentName + "\" is protected by its own password.";
  if (tries > 0) prompt += " That password is not right.";
  return prompt + "\n\nEnter its password:";
}

}  // namespace zarqenta
