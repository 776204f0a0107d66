/*
 * Turns a filled form into the build's options, into problems sorted by field and into text keys,
 * and makes a form again from an inspected file or from such keys. ProblemsOf leaves most rules to
 * the brand functions: it gives them one field's value at a time and puts the message of a refusal
 * beside that field. FormFrom reads a file's settings and adds notes for what the publisher must
 * supply again. RememberedKeys and FormFromKeys are a pair and must agree on every key's name and
 * spelling. The functions keep no state between calls; what they need comes in as arguments or
 * from the files named.
 */
#include "publisher/publisher_form.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "base/failure.h"
#include "base/names.h"
#include "base/secret.h"
#include "base/web_address.h"
#include "brand/build.h"
#include "brand/input_file.h"
#include "brand/keys.h"
#include "brand/output_room.h"
#include "brand/page_files.h"
#include "brand/pdf_structure.h"
#include "brand/portable.h"
#include "brand/tool_error.h"
#include "brand/writer.h"
#include "container/encrypted_document.h"
#include "container/settings_store.h"
#include "native_platform.h"

namespace zarqenta::publisher {

namespace {

// 640 and 480 give "640x480", the text that splashSize takes.
std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The tool's own check of the options `only` leaves, as the message it refuses them with.
std::optional<std::string> CheckOnly(const std::function<void(brand::BuildOptions&)>& only,
                                     std::int32_t today) {
  // The options are new for each check, so one field's mistake can't show beside another.
  // CheckBuildOptions must accept options that are otherwise unset, or its complaint about them
  // would land on this field.
  brand::BuildOptions options;
  only(options);
  try {
    brand::CheckBuildOptions(options, today);
  } catch (const std::exception& e) {
    // The message names the option first ("--exit-url X: ..."); beside its field it need not.
    std::string message = e.what();
    // Only the option's name and the space after it go: "--exit-url X: ..." becomes "X: ...". A
    // message without a space is kept whole.
    if (message.starts_with("--")) {
      if (const std::size_t space = message.find(' '); space != std::string::npos) {
        message.erase(0, space + 1);
      }
    }
    return message;
  }
  return std::nullopt;
}

// The output may not be the document, nor anything but a regular file.
std::optional<std::string> OutputProblem(const PublisherForm& form) {
  if (form.output.empty()) return "choose where to save the branded file";
  // An existing regular file is no problem here; kind holds the words for anything else found at
  // that place.
  const brand::OutputPlace place = brand::PlaceOf(form.output);
  if (place.exists && place.kind != nullptr) {
    return form.output + " is " + place.kind + ", not a regular file; choose another name";
  }
  if (place.target && !form.document.empty()) {
    try {
      // The opened document's key is compared with the output's target, not the two paths as
      // typed, since two spellings can name one file.
      const brand::InputFile document = brand::InputFile::Open(form.document, "--document");
      if (document.Key() == *place.target) {
        return form.output + " is the document itself; choose another name";
      }
    } catch (const std::exception&) {
      // The document's own problem is shown beside it.
    }
  }
  return std::nullopt;
}

// Reads the key only to learn whether reading it fails. The answer holds for this moment: the file
// can change before the build.
std::optional<std::string> SignKeyProblem(const std::string& path) {
  try {
    (void)brand::ReadSecretKey(path);  // a Secret, wiped as it goes
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

// A setting read as the viewer reads it, none when it is not there or not of use.
std::optional<std::string> TextOf(const SettingsStore& store, std::string_view name) {
  // A value of another type counts as absent and is not converted, so a stored number does not
  // turn up as text in the form.
  const Value v = store.Read(name);
  if (v.Type() != ValueType::Text) return std::nullopt;
  return v.AsText();
}

bool IsOne(const SettingsStore& store, std::string_view name) {
  try {
    return store.Read(name).EqualsOne();
  } catch (const Failure&) {
    return false;  // not a number: the viewer would refuse it, the form takes the default
  }
}

// Only a Boolean false counts. An absent setting, or one of another type, leaves the form's "no"
// box unticked.
bool IsFalse(const SettingsStore& store, std::string_view name) {
  const Value v = store.Read(name);
  return v.Type() == ValueType::Boolean && !v.AsBoolean();
}

std::optional<int> PixelsOf(const SettingsStore& store, std::string_view name) {
  try {
    const Value v = store.Read(name);
    if (v.IsEmpty()) return std::nullopt;
    const double pixels = v.ToNumber();
    // The range is checked on the double, before the cast drops the fraction: 1.9 gives 1, while
    // 0.9 is refused.
    if (pixels < 1 || pixels > brand::kLargestScreenPixels) return std::nullopt;
    return static_cast<int>(pixels);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The key derivation's level whose limits a file's settings name; none for other limits.
std::optional<std::string> KdfOf(const SettingsStore& store) {
  try {
    const double operations = store.Read(setting::kKeyOperations).ToNumber();
    const double memory = store.Read(setting::kKeyMemory).ToNumber();
    // The file holds two limits and no level name, so the name is found by comparing them with
    // each level's limits.
    const std::pair<std::string_view, Cryptography::KeyLimits> levels[] = {
        {"interactive", native::PlatformCryptography::InteractiveLimits()},
        {"moderate", native::PlatformCryptography::ModerateLimits()},
        {"sensitive", native::PlatformCryptography::SensitiveLimits()},
    };
    for (const auto& [name, limits] : levels) {
      // Both must match: the operations of one level with the memory of another name none. Doubles
      // hold whole numbers exactly up to 2^53, so equality is a fair test below that.
      if (operations == static_cast<double>(limits.operations) &&
          memory == static_cast<double>(limits.memoryBytes)) {
        return std::string(name);
      }
    }
  } catch (const Failure&) {
  }
  return std::nullopt;
}

// The text the tool writes for the setting when its option is not given, for a document of that
// file name; none when it writes none.
std::optional<std::string> DefaultText(const std::string& documentFileName, const SettingRow& row) {
  for (const brand::Setting& s : brand::DefaultSettings(documentFileName)) {
    // A default that is not a text is passed over, as FormFrom compares it with a text.
    if (SameSettingName(s.name, row.name) && s.value.Type() == ValueType::Text) {
      return s.value.AsText();
    }
  }
  return std::nullopt;
}

// The index is the SplashKind's value: RememberedKeys casts the kind to an index and FormFromKeys
// casts back, so the order must follow the enum. A changed word would no longer match keys
// remembered earlier.
constexpr std::string_view kSplashNames[] = {"none", "address", "embedded"};

// A missing key and any text but exactly "yes" count as no.
bool Yes(const std::map<std::string, std::string>& keys, const std::string& key) {
  const auto it = keys.find(key);
  return it != keys.end() && it->second == "yes";
}

}  // namespace

// Rows keep the table's order, and the pointers are the table's own. ProblemsOf, FormFrom and both
// key functions go through this list, so a new plain row with a form key reaches them all.
std::vector<const SettingRow*> PlainFormRows() {
  std::vector<const SettingRow*> rows;
  for (const SettingRow* row : kSettingRows) {
    if (row->optionKind == OptionKind::kPlain && !row->formKey.empty()) rows.push_back(row);
  }
  return rows;
}

std::string PlainText(const PublisherForm& form, const SettingRow& row) {
  const auto it = form.plain.find(row.name);
  return it == form.plain.end() ? std::string() : it->second;
}

// An empty text is kept as no entry, so that a setting not given looks the same however it became
// empty.
void SetPlainText(PublisherForm& form, const SettingRow& row, std::string text) {
  if (text.empty()) {
    form.plain.erase(row.name);
  } else {
    form.plain[row.name] = std::move(text);
  }
}

// Puts the scheme before a bare host: example.org/page is completed, with the part before the
// first slash taken as the host. A text that already has a scheme gives a host ending in a colon,
// which no label may hold, so it comes back as typed.
std::string CompletedWebAddress(const std::string& typed) {
  const std::size_t slash = typed.find('/');
  const std::string_view host = std::string_view(typed).substr(0, slash);
  const auto isLabelCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  // Labels between dots, none empty or at a hyphen's edge; the last one letters alone.
  std::size_t labels = 0;
  std::string_view last;
  // The loop also runs with start at the very end, to see a trailing dot: in "example." the second
  // label starts at 8, the host's size, and is empty, so the text is returned as typed. An empty
  // text ends the same way.
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.front() == '-' || label.back() == '-' ||
        !std::all_of(label.begin(), label.end(), isLabelCharacter)) {
      return typed;
    }
    ++labels;
    last = label;
    start = dot + 1;
  }
  // "localhost" has a single label and "report.2" ends in a digit, so both stay as typed.
  if (labels < 2 || !std::all_of(last.begin(), last.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      })) {
    return typed;
  }
  // Only the host was checked so far; what follows the slash may still make IsWebAddress refuse
  // the whole, and then the typed text is given back.
  const std::string completed = "https://" + typed;
  return IsWebAddress(completed) ? completed : typed;
}

// Adds the extension only to a name that has none: "out/report" becomes "out/report.zq",
// "report.pdf" stays, and ".report" becomes ".report.zq". A dot in a folder's name does not count,
// and a path ending in a separator has no name to extend.
std::string WithBrandedExtension(const std::string& path) {
#ifdef _WIN32
  constexpr const char* kSeparators = "/\\";
#else
  constexpr const char* kSeparators = "/";
#endif
  const std::size_t separator = path.find_last_of(kSeparators);
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  // A leading dot starts a hidden name, not an extension.
  if (name.empty() || name.find('.', 1) != std::string::npos) return path;
  return path + ".zq";
}

// Passes on only what the form's choices use: a splash page left from an earlier choice stays in
// the form but not in the options once an address is shown. Nothing is judged here; that is for
// ProblemsOf and the build.
brand::BuildOptions OptionsOf(const PublisherForm& form, const std::string& viewer) {
  brand::BuildOptions o;
  o.viewer = viewer;
  o.document = form.document;
  o.output = form.output;
  o.force = true;
  for (const auto& [name, text] : form.plain) {
    if (!text.empty()) o.plain[name] = text;
  }
  if (form.splash == SplashKind::kAddress) o.splash = form.splashAddress;
  if (form.splash == SplashKind::kEmbedded) {
    o.splashPage = form.splashPage;
    if (!form.splashAssets.empty()) o.splashAssets = form.splashAssets;
  }
  // Size and scroll bars belong to a splash window, so without one neither option is given. "none"
  // for the scroll bars is likewise left unset.
  if (form.splash != SplashKind::kNone) {
    o.splashSize = SizeText(form.splashWidth, form.splashHeight);
    if (form.scrollbars != "none") o.scrollbars = form.scrollbars;
  }
  if (!form.exitAddress.empty()) o.exitUrl = form.exitAddress;
  // Says that there is a password, not which: the form does not hold it.
  if (form.password) {
    o.passwordGiven = true;
    o.kdf = form.kdf;
  }
  if (!form.signKey.empty()) o.sign = form.signKey;
  if (!form.expires.empty()) o.expires = form.expires;
  o.noPrint = form.noPrint;
  o.noCopy = form.noCopy;
  o.noResume = form.noResume;
  o.allowDamaged = form.allowDamaged;
  if (form.portable) {
    // Not found, the tool's own check names the file it looked for.
    o.carriedLibraries = brand::FindCarriedLibraries().value_or(brand::kCarriedLibrariesName);
  }
  return o;
}

// Estimates the branded file from the sizes of the viewer, the document and, for an embedded
// splash, the page's own file. With no output named there is no place to ask about.
std::optional<std::string> OutputRoomProblemOf(const PublisherForm& form,
                                               const std::string& viewer) {
  if (form.output.empty()) return std::nullopt;
  // A size that cannot be read counts as none: its own field tells why.
  const auto sizeOf = [](const std::string& path) -> std::int64_t {
    if (path.empty()) return 0;
    try {
      return brand::InputFile::Open(path, "--document").Size();
    } catch (const std::exception&) {
      return 0;
    }
  };
  const std::int64_t viewerBytes = sizeOf(viewer);
  std::int64_t pageBytes = 0;
  if (form.splash == SplashKind::kEmbedded) pageBytes = sizeOf(form.splashPage);
  // The document is counted at its stream size whether or not a password is wanted, as
  // form.password is not looked at.
  return brand::OutputRoomProblem(
      form.output, brand::ExpectedOutputBytes(brand::DocumentStart(viewerBytes),
                                              StreamSizeOf(sizeOf(form.document)), pageBytes));
}

// Gives at most one problem for a field: emplace keeps the first, so the order of the checks
// decides which is told. An empty map means that none was found. The passwords come as arguments
// because the form has none. Files are opened at each call, so the answer follows the disk as well
// as the form.
std::map<Field, std::string> ProblemsOf(const PublisherForm& form, const Secret& password,
                                        const Secret& passwordAgain, std::int32_t today) {
  std::map<Field, std::string> problems;
  const auto note = [&](Field field, const std::optional<std::string>& problem) {
    if (problem) problems.emplace(field, *problem);
  };
  // Each test needs the one before it to pass: a document is named, then it is a PDF, then its
  // structure is whole. allowDamaged silences only the last.
  if (form.document.empty()) {
    problems.emplace(Field::kDocument, "choose the PDF document the file carries");
  } else if (const auto problem = brand::DocumentProblem(form.document)) {
    problems.emplace(Field::kDocument, *problem + "; choose a PDF document");
  } else if (const auto damage = brand::PdfFileStructureProblem(form.document);
             damage && !form.allowDamaged) {
    problems.emplace(Field::kDocument, "the document looks damaged (" + *damage +
                                           "), and a reader would get an error in place of its "
                                           "pages; choose another PDF, or tick \u201c" +
                                           std::string(kAllowDamagedLabel) + "\u201d");
  }
  note(Field::kOutput, OutputProblem(form));
  // Asked only when the place itself has no problem, and for 0 bytes, so the expected size plays
  // no part; OutputRoomProblemOf weighs that.
  if (!problems.contains(Field::kOutput)) {
    if (!form.output.empty()) {
      if (auto room = brand::OutputRoomProblem(form.output, 0)) {
        problems.emplace(Field::kOutput, *room);
      }
    }
  }
  // An empty field means that the option is not given, so there is nothing to check.
  for (const SettingRow* row : PlainFormRows()) {
    if (const std::string text = PlainText(form, *row); !text.empty()) {
      note(Field::Plain(*row),
           CheckOnly([&](brand::BuildOptions& o) { o.plain[row->name] = text; }, today));
    }
  }

  if (form.splash == SplashKind::kAddress && form.splashAddress.empty()) {
    problems.emplace(Field::kSplashAddress,
                     "type the web address the splash window shows, such as "
                     "https://example.org/");
  } else if (form.splash == SplashKind::kAddress) {
    note(Field::kSplashAddress,
         CheckOnly([&](brand::BuildOptions& o) { o.splash = form.splashAddress; }, today));
  }
  if (form.splash == SplashKind::kEmbedded) {
    if (form.splashPage.empty()) {
      problems.emplace(Field::kSplashPage, "choose the splash page's HTML file");
    } else {
      try {
        // Checked as the build checks it, without reading the files on every edit.
        (void)brand::CollectEmbeddedPage(form.splashPage,
                                         form.splashAssets.empty()
                                             ? std::nullopt
                                             : std::optional<std::string>(form.splashAssets),
                                         brand::PageContents::kNamesOnly);
      } catch (const std::exception& e) {
        // A problem of the assets folder names it; any other is the page's.
        const std::string message = e.what();
        // The folder's name alone would not tell the two apart: with the page site/index.html in
        // the folder site, a message about the page contains both. It goes to the assets field
        // only when the page's path is absent from it.
        const bool assets = !form.splashAssets.empty() &&
                            message.find(form.splashAssets) != std::string::npos &&
                            message.find(form.splashPage) == std::string::npos;
        problems.emplace(assets ? Field::kSplashAssets : Field::kSplashPage, message);
      }
    }
  }
  if (form.splash != SplashKind::kNone) {
    // Both options go into one check, so a refusal of the scroll bars is shown beside the size
    // too.
    note(Field::kSplashSize, CheckOnly(
                                 [&](brand::BuildOptions& o) {
                                   o.splashSize = SizeText(form.splashWidth, form.splashHeight);
                                   o.scrollbars = form.scrollbars;
                                 },
                                 today));
  }
  // OptionsOf takes any text that is not empty as an address, so one of spaces and tabs alone is
  // stopped here, with the advice to empty the field.
  if (!form.exitAddress.empty() && form.exitAddress.find_first_not_of(" \t") == std::string::npos) {
    problems.emplace(Field::kExitAddress,
                     "type the web address opened when the reader closes the document, such as "
                     "https://example.org/, or leave the field empty");
  } else if (!form.exitAddress.empty()) {
    note(Field::kExitAddress,
         CheckOnly([&](brand::BuildOptions& o) { o.exitUrl = form.exitAddress; }, today));
  }
  // The second field is looked at only when the first is in order. The limit counts UTF-8 bytes,
  // not characters: ten "é" take twenty.
  if (form.password) {
    if (password.Empty()) {
      problems.emplace(Field::kPassword, "type the password a reader will need");
    } else if (password.Size() > brand::kMostPasswordBytes) {
      problems.emplace(Field::kPassword, "the password is longer than " +
                                             std::to_string(brand::kMostPasswordBytes) +
                                             " bytes; give a shorter one");
    } else if (passwordAgain.Empty()) {
      problems.emplace(Field::kPasswordAgain, "type the password once more, to be sure of it");
    } else if (!SameSecret(password, passwordAgain)) {
      problems.emplace(Field::kPasswordAgain,
                       "the two passwords differ; type the same password in both fields");
    }
  }
  if (!form.signKey.empty()) note(Field::kSignKey, SignKeyProblem(form.signKey));
  if (!form.expires.empty()) {
    note(Field::kExpires,
         CheckOnly([&](brand::BuildOptions& o) { o.expires = form.expires; }, today));
  }
  return problems;
}

// Starts from a default form, so a setting that is absent or of no use leaves its default. The
// document and output paths are not filled in, and what the publisher must choose or type again
// becomes a note.
FilledForm FormFrom(const brand::Inspection& inspection) {
  FilledForm filled;
  PublisherForm& form = filled.form;
  SettingsStore store;
  store.Assign(inspection.entries);

  // The tool gives the working name the document's file name, and a plain setting it writes
  // when none is asked for (the caption) its default for that name: a text that is the default
  // was not chosen.
  const std::optional<std::string> working = TextOf(store, setting::kWorkingName);
  for (const SettingRow* row : PlainFormRows()) {
    const std::optional<std::string> text = TextOf(store, *row);
    // Without a working name the default can't be worked out, so the text counts as chosen. It
    // does too when the tool has no default text for the row, as an empty optional equals no text.
    if (text && (!working || *text != DefaultText(*working, *row))) {
      SetPlainText(form, *row, *text);
    }
  }

  if (store.Read(setting::kSplash).EqualsTrue()) {
    // A position for an embedded page decides the kind. The form wants paths on the publisher's
    // disk, which these settings do not give, hence the note.
    if (!store.Read(setting::kEmbeddedPagePosition).IsEmpty()) {
      form.splash = SplashKind::kEmbedded;
      filled.notes.push_back(
          "The file carries its splash page: choose the page and its assets folder again.");
    } else {
      form.splash = SplashKind::kAddress;
      form.splashAddress = TextOf(store, setting::kSplashAddress).value_or("");
    }
    if (const auto w = PixelsOf(store, setting::kSplashWidth)) form.splashWidth = *w;
    if (const auto h = PixelsOf(store, setting::kSplashHeight)) form.splashHeight = *h;
    // The general setting must be on before the two sides count; with it on, right alone gives
    // "right" and neither side gives "none".
    if (IsOne(store, setting::kScrollBars)) {
      const bool right = IsOne(store, setting::kRightScrollBar);
      const bool bottom = IsOne(store, setting::kBottomScrollBar);
      form.scrollbars = right && bottom ? "both" : right ? "right" : bottom ? "bottom" : "none";
    }
  }
  if (store.Read(setting::kExitPage).EqualsTrue()) {
    form.exitAddress = TextOf(store, setting::kExitAddress).value_or("");
  }
  if (IsOne(store, setting::kProtected)) {
    form.password = true;
    // The limits are read only for an encrypted file; if they match no level, the form keeps its
    // default one.
    if (inspection.protection.kind == "encrypted") {
      if (const auto kdf = KdfOf(store)) form.kdf = *kdf;
      filled.notes.push_back("The file is encrypted: type a password for the new build.");
    } else {
      filled.notes.push_back(
          "The file keeps its password where anyone can read it; the new build encrypts the "
          "document with the password you type.");
    }
  }
  // Whatever else the inspection says of the signature, the file counts as signed: only "missing"
  // means that it is not.
  if (inspection.protection.signature != "missing") {
    filled.notes.push_back("The file is signed: choose the key file to sign the new build.");
  }
  const Value expires = store.Read(setting::kExpires);
  // The file holds a date value, the form the last day before it. If there is no such day, the
  // form's text stays empty.
  if (expires.Type() == ValueType::Date) {
    if (const auto last = brand::LastDayBefore(expires.AsDate())) {
      // The spelling must be the one the protection section's date field reads, yyyy-MM-dd, or its
      // box would come back unticked.
      form.expires = brand::DayText(*last);
    }
  }
  // The file says what is allowed and the form what is forbidden, so the sense turns round here.
  form.noPrint = IsFalse(store, setting::kAllowPrint);
  form.noCopy = IsFalse(store, setting::kAllowCopy);
  form.noResume = IsFalse(store, setting::kResume);
  return filled;
}

// Leaves out the document, the output, the last day and allowDamaged, so a form made again from
// the keys has its defaults there. "password" is only yes or no, and "signKey" is the key file's
// path, not the key.
std::map<std::string, std::string> RememberedKeys(const PublisherForm& form) {
  const auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
  std::map<std::string, std::string> keys = {
      {"splash", std::string(kSplashNames[static_cast<int>(form.splash)])},
      {"splashAddress", form.splashAddress},
      {"splashPage", form.splashPage},
      {"splashAssets", form.splashAssets},
      {"splashWidth", std::to_string(form.splashWidth)},
      {"splashHeight", std::to_string(form.splashHeight)},
      {"scrollbars", form.scrollbars},
      {"exitAddress", form.exitAddress},
      {"password", yesNo(form.password)},
      {"kdf", form.kdf},
      {"signKey", form.signKey},
      {"noPrint", yesNo(form.noPrint)},
      {"noCopy", yesNo(form.noCopy)},
      {"noResume", yesNo(form.noResume)},
      {"portable", yesNo(form.portable)},
  };
  // emplace keeps an entry already there, so a row's form key must differ from the fixed ones
  // above: a row keyed "kdf" would lose its text.
  for (const SettingRow* row : PlainFormRows()) {
    keys.emplace(std::string(row->formKey), PlainText(form, *row));
  }
  return keys;
}

// Reverses RememberedKeys and puts up with partial or altered keys: an unknown key is ignored, and
// an unusable size or choice leaves the form's default.
PublisherForm FormFromKeys(const std::map<std::string, std::string>& keys) {
  PublisherForm form;
  const auto text = [&](const std::string& key, std::string& into) {
    if (const auto it = keys.find(key); it != keys.end()) into = it->second;
  };
  // "0" and "-5" are numbers but lie outside the range, so they leave the default size in place.
  const auto pixels = [&](const std::string& key, int& into) {
    const auto it = keys.find(key);
    if (it == keys.end()) return;
    const auto n = brand::ParseInteger<int>(it->second);
    if (n && *n >= 1 && *n <= brand::kLargestScreenPixels) into = *n;
  };
  // The text must equal one of the choices exactly; an unknown word or an empty text changes
  // nothing.
  const auto choice = [&](const std::string& key, const auto& choices, std::string& into) {
    const auto it = keys.find(key);
    if (it != keys.end() &&
        std::find(std::begin(choices), std::end(choices), it->second) != std::end(choices)) {
      into = it->second;
    }
  };
  for (const SettingRow* row : PlainFormRows()) {
    if (const auto it = keys.find(std::string(row->formKey)); it != keys.end()) {
      // An empty remembered text and a missing key end alike, as SetPlainText keeps no entry for
      // either.
      SetPlainText(form, *row, it->second);
    }
  }
  if (const auto it = keys.find("splash"); it != keys.end()) {
    // The bound is the number of names in kSplashNames, and the index found is the kind's value:
    // "embedded", at 2, gives the kind whose value is 2. An unknown name leaves the default.
    for (int i = 0; i < 3; ++i) {
      if (it->second == kSplashNames[i]) form.splash = static_cast<SplashKind>(i);
    }
  }
  text("splashAddress", form.splashAddress);
  text("splashPage", form.splashPage);
  text("splashAssets", form.splashAssets);
  pixels("splashWidth", form.splashWidth);
  pixels("splashHeight", form.splashHeight);
  choice("scrollbars", brand::kScrollBarChoices, form.scrollbars);
  text("exitAddress", form.exitAddress);
  // The yes-or-no keys differ from the others: a missing one sets false and does not keep the
  // form's default.
  form.password = Yes(keys, "password");
  choice("kdf", brand::kKdfChoices, form.kdf);
  text("signKey", form.signKey);
  form.noPrint = Yes(keys, "noPrint");
  form.noCopy = Yes(keys, "noCopy");
  form.noResume = Yes(keys, "noResume");
  form.portable = Yes(keys, "portable");
  return form;
}

}  // namespace zarqenta::publisher
