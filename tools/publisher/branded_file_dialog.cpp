/*
 * Lets the user pick a branded file, inspects it and shows the result in a dialog: facts in words,
 * the full listing behind a button, and notes on what a new build would take over. OpenBrandedFile
 * does the inspection first and builds the dialog only if that succeeds. The dialog works from
 * that one inspection. It can check the signature against a public key the user picks, and it
 * passes the settings on through the useSettings signal before it closes.
 */
#include "publisher/branded_file_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "base/failure.h"
#include "brand/keys.h"
#include "brand/listing.h"
#include "publisher/file_words.h"

namespace zarqenta::publisher {

// The form is filled once, here; the notes shown below and the signal both use `filled_`, so the
// user reads about the same form that is handed over.
BrandedFileDialog::BrandedFileDialog(const QString& path, const brand::Inspection& inspection,
                                     QWidget* parent)
    : QDialog(parent), filled_(FormFrom(inspection)) {
  setObjectName("brandedFileDialog");
  setWindowTitle(QString("Inspect %1").arg(QFileInfo(path).fileName()));
  // Closing deletes the dialog, so it has to be made with new, and a pointer to it must not be
  // used after it closes.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* heading = new QLabel(QString("What %1 holds, as the viewer reads it:").arg(path), this);
  heading->setWordWrap(true);
  // A label left to itself guesses whether its text is markup; a path or a setting that looks like
  // HTML would be rendered instead of shown as it is. The other labels with text from the file are
  // set the same way.
  heading->setTextFormat(Qt::PlainText);
  // What a publisher asks of a file first, in words; the listing behind Details.
  auto* facts = new QWidget(this);
  facts->setObjectName("inspectFacts");
  auto* factsLayout = new QFormLayout(facts);
  for (const FileFact& fact : FileFacts(inspection)) {
    auto* words = new QLabel(QString::fromStdString(fact.words), facts);
    // The object name is built from the topic, so a change of topic also changes the name the
    // label is found by.
    words->setObjectName("fact" + QString::fromStdString(fact.topic));
    words->setWordWrap(true);
    words->setTextFormat(Qt::PlainText);
    words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (fact.warning) words->setStyleSheet("color: #b00020;");
    factsLayout->addRow(QString::fromStdString(fact.topic) + ":", words);
  }
  auto* details = new QPushButton("&Details", this);
  details->setObjectName("inspectDetails");
  details->setCheckable(true);
  details->setToolTip("Every setting the file carries, as zarqenta-brand inspect lists it");
  auto* listing = new QPlainTextEdit(this);
  listing->setObjectName("inspectListing");
  listing->setAccessibleName("listing");
  listing->setReadOnly(true);
  listing->setLineWrapMode(QPlainTextEdit::NoWrap);
  listing->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The listing's columns are tab-separated; the longest setting names take 16 letters.
  listing->setTabStopDistance(17 * QFontMetricsF(listing->font()).horizontalAdvance(' '));
  listing->setPlainText(QString::fromStdString(brand::TextListing(
      inspection.entries, inspection.region, inspection.page, inspection.protection)));
  // Starts hidden to match the unchecked Details button, whose toggled state then shows and hides
  // it.
  listing->hide();
  connect(details, &QPushButton::toggled, listing, &QWidget::setVisible);

  QStringList notes;
  notes << "\"Use these settings\" fills the form for a new build, without this file's password "
           "or its document.";
  for (const std::string& note : filled_.notes) notes << QString::fromStdString(note);
  auto* notesLabel = new QLabel(notes.join("\n"), this);
  notesLabel->setObjectName("inspectNotes");
  notesLabel->setWordWrap(true);
  notesLabel->setTextFormat(Qt::PlainText);

  // Whether the file is as the publisher signed it: its signature against their public key.
  auto* verified = new QLabel(this);
  verified->setObjectName("signatureChecked");
  verified->setAccessibleName("signature check");
  verified->setWordWrap(true);
  verified->setTextFormat(Qt::PlainText);
  // Stays out of sight until a check has given a result.
  verified->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The action role keeps the dialog open after a click, so the result can be read and another key
  // tried.
  QPushButton* check = buttons->addButton("Check the &signature...", QDialogButtonBox::ActionRole);
  check->setObjectName("checkSignature");
  check->setToolTip("Checks the file against your public key (the .pub file beside your key)");
  // A copy for the handler below, which runs long after the constructor: `inspection` is a
  // reference, and in OpenBrandedFile it refers to a temporary that is gone once the dialog is
  // built.
  const brand::ProtectionListing protection = inspection.protection;
  connect(check, &QPushButton::clicked, this, [this, protection, verified] {
    const QString key = QFileDialog::getOpenFileName(this, "Your public key", {},
                                                     "Public keys (*.pub);;All files (*)");
    // A cancelled choice leaves the result of an earlier check in place.
    if (key.isEmpty()) return;
    try {
      // An empty result means verified; otherwise it holds the reason why not. An exception, for
      // instance from reading the key, is caught below and shown in the same label, since it must
      // not escape into Qt's event loop.
      const auto why =
          brand::NotVerifiedBecause(protection, brand::ReadPublicKey(key.toStdString()));
      verified->setText(why ? "Not verified: " + QString::fromStdString(*why) + "."
                            : "Verified: signed with your key (fingerprint " +
                                  QString::fromStdString(protection.fingerprint) +
                                  "), and nothing in it changed since.");
      // The colour is set on each outcome because the label is reused: a success after a failure
      // would otherwise stay red.
      verified->setStyleSheet(why ? "color: #b00020;" : "color: #1b5e20;");
    } catch (const std::exception& e) {
      verified->setText(QString::fromStdString(e.what()));
      verified->setStyleSheet("color: #b00020;");
    }
    verified->show();
  });
  QPushButton* use = buttons->addButton("&Use these settings", QDialogButtonBox::AcceptRole);
  use->setObjectName("useTheseSettings");
  connect(use, &QPushButton::clicked, this, [this] {
    // Emitted before accept(), which closes the dialog and so leads to its deletion. Whoever wants
    // the settings must be connected before the button is pressed.
    emit useSettings(filled_);
    accept();
  });
  // The Close button arrives here as a rejection, and no settings are emitted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(facts);
  layout->addWidget(details, 0, Qt::AlignLeft);
  layout->addWidget(listing, 1);
  layout->addWidget(notesLabel);
  layout->addWidget(verified);
  layout->addWidget(buttons);
  // Takes the spare height while the listing is hidden, keeping the rest together at the top; once
  // shown, the listing has the stretch factor and grows instead.
  layout->addStretch(0);
  resize(860, 640);
}

// Returns null when the user cancels, or after a warning when the inspection fails. Otherwise the
// dialog is returned without being shown, so the caller can connect to its signal first.
BrandedFileDialog* OpenBrandedFile(QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, "Open a branded file");
  if (path.isEmpty()) return nullptr;
  try {
    // InspectFile runs before the constructor, so when it throws there is no half-built window to
    // remove.
    return new BrandedFileDialog(path, brand::InspectFile(path.toStdString()), parent);
  } catch (const Failure& f) {
    // This handler adds the failure's number to its description; other exceptions have just a
    // message and go to the handler below.
    QMessageBox::warning(parent, "Not a file the viewer reads",
                         QString("%1: %2 (error %3)")
                             .arg(path, QString::fromStdString(f.Description()))
                             .arg(f.Number()));
  } catch (const std::exception& e) {
    QMessageBox::warning(parent, "Not a file the viewer reads",
                         QString("%1: %2").arg(path, QString::fromStdString(e.what())));
  }
  return nullptr;
}

}  // namespace zarqenta::publisher
