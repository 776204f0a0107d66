/*
 * Builds the fields that say who may open the branded file, until when and with what limits, and
 * carries them to and from a PublisherForm with WriteInto and ReadFrom. The typed passwords take
 * another way: the form holds only whether one is wanted, and the texts leave through Password()
 * and PasswordAgain() as Secrets. Edits are announced by changed(), so that the form can be
 * gathered again. EnableFields keeps the password rows and the date in step with their check
 * boxes.
 */
#include "publisher/protection_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "base/secret.h"
#include "brand/options.h"
#include "publisher/field_problem.h"
#include "publisher/file_words.h"
#include "publisher/form_rows.h"
#include "publisher/key_pair.h"
#include "publisher/password_strength.h"

namespace zarqenta::publisher {

namespace {

// One spelling serves the date field, the form's text and the reading of that text: the last day
// of January 2031 is 2031-01-31.
constexpr const char* kDayFormat = "yyyy-MM-dd";

// The parent owns the field. The mask is only on the screen: text() still gives what was typed,
// which SecretOf needs.
QLineEdit* NewPassword(const QString& name, const QString& accessible, QWidget* parent) {
  auto* line = new QLineEdit(parent);
  line->setObjectName(name);
  line->setAccessibleName(accessible);
  line->setEchoMode(QLineEdit::Password);
  return line;
}

// The field's text as a Secret. text() shares the field's own buffer (no copy is made while the
// field holds it), and its code units are read one at a time into the Secret, with no UTF-8 copy
// in between. The field keeps its text, as it must while the publisher types: what Qt holds is
// the field's buffer, the earlier buffers it grew out of and the key events that typed it.
Secret SecretOf(const QLineEdit* line) {
  const QString text = line->text();
  Secret secret;
  // The length counts UTF-16 code units, not characters: an emoji is two, and both halves must go
  // over in one call.
  secret.AppendUtf16(
      std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size())));
  return secret;
}

}  // namespace

// Signals are connected only after the widgets have their first values, so building the section
// emits no changed().
ProtectionSection::ProtectionSection(QWidget* parent) : QGroupBox("Protection", parent) {
  setObjectName("protectionSection");
  auto* layout = new QFormLayout(this);
  layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  protect_ = new QCheckBox("Protect the document with a pass&word", this);
  protect_->setObjectName("protectWithPassword");
  layout->addRow(protect_);

  password_ = NewPassword("password", "password", this);
  again_ = NewPassword("passwordAgain", "password again", this);
  strength_ = new QLabel(this);
  strength_->setObjectName("passwordStrength");
  strength_->setAccessibleName("password strength");
  strength_->setWordWrap(true);
  strength_->hide();  // in room kept for it, so that the field under it stays
  QSizePolicy kept = strength_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  strength_->setSizePolicy(kept);
  passwordProblem_ = new FieldProblem(Field::kPassword, "Password", {password_}, this);
  againProblem_ = new FieldProblem(Field::kPasswordAgain, "Password once more", {again_}, this);
  // Once the password was typed and left, the field under it asks for it again.
  againProblem_->Watch({password_});
  kdf_ = new QComboBox(this);
  kdf_->setObjectName("kdf");
  kdf_->setAccessibleName("key derivation");
  // Each entry shows words and carries the level's own name as its data. WriteInto and ReadFrom go
  // by the data, so the words can change freely. The lengths are passed because a string_view need
  // not end in a NUL.
  for (const std::string_view level : brand::kKdfChoices) {
    const std::string_view words = KdfLevelWords(level);
    kdf_->addItem(QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())),
                  QString::fromUtf8(level.data(), static_cast<qsizetype>(level.size())));
  }
  kdf_->setToolTip(
      "How long a reader waits, and how much memory it takes, while the key is made from the "
      "password as the file opens; each guess at the password costs as much. Approximate: a "
      "slower computer takes longer.");

  // One widget holds the password rows, because Qt disables the children with their parent:
  // EnableFields has a single widget to switch.
  passwordRows_ = new QWidget(this);
  auto* passwordForm = new QFormLayout(passwordRows_);
  passwordForm->setContentsMargins(0, 0, 0, 0);
  AddRow(passwordForm, "&Type the password:", Stacked(passwordRows_, {password_, strength_}),
         password_);
  AddRow(passwordForm, "Type it once &more:", again_, again_);
  passwordForm->addRow("&Key derivation:", kdf_);
  layout->addRow(passwordRows_);

  signKey_ = new QLineEdit(this);
  signKey_->setObjectName("signKey");
  signKey_->setAccessibleName("signing key");
  signKey_->setPlaceholderText("none: the file is not signed");
  auto* chooseKey = new QPushButton("Choose...", this);
  chooseKey->setObjectName("chooseSignKey");
  auto* makeKey = new QPushButton("Make a key pa&ir...", this);
  makeKey->setObjectName("makeKeyPair");
  // Hidden until MakeKeyPair succeeds; the text can be selected with the mouse, so that the
  // fingerprint can be copied.
  keyMade_ = new QLabel(this);
  keyMade_->setObjectName("keyPairMade");
  keyMade_->setWordWrap(true);
  keyMade_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  keyMade_->hide();
  signKeyProblem_ = new FieldProblem(Field::kSignKey, "Key file", {signKey_}, this);
  auto* keyRow = new QWidget(this);
  auto* keyLayout = new QHBoxLayout(keyRow);
  keyLayout->setContentsMargins(0, 0, 0, 0);
  keyLayout->addWidget(signKey_, 1);
  keyLayout->addWidget(chooseKey);
  keyLayout->addWidget(makeKey);
  AddRow(layout, "Sig&n with the key file:", Stacked(this, {keyRow, keyMade_}), signKey_);

  expires_ = new QCheckBox("&Expires after", this);
  expires_->setObjectName("expires");
  // The day starts a year from now but counts only while the box is ticked.
  lastDay_ = new QDateEdit(QDate::currentDate().addYears(1), this);
  lastDay_->setObjectName("lastDay");
  lastDay_->setAccessibleName("last day it may be read");
  lastDay_->setDisplayFormat(kDayFormat);
  lastDay_->setCalendarPopup(true);
  expiresProblem_ = new FieldProblem(Field::kExpires, "Expires after", {lastDay_}, this);
  expiresProblem_->Watch({expires_});
  auto* dayRow = new QWidget(this);
  auto* dayLayout = new QHBoxLayout(dayRow);
  dayLayout->setContentsMargins(0, 0, 0, 0);
  dayLayout->addWidget(expires_);
  dayLayout->addWidget(lastDay_);
  dayLayout->addWidget(new QLabel("(the last day it may be read)", dayRow));
  dayLayout->addStretch(1);
  layout->addRow(dayRow);

  noPrint_ = new QCheckBox("No printin&g", this);
  noPrint_->setObjectName("noPrint");
  noCopy_ = new QCheckBox("No cop&ying", this);
  noCopy_->setObjectName("noCopy");
  noResume_ = new QCheckBox("No res&uming where the reader left off", this);
  noResume_->setObjectName("noResume");
  auto* switches = new QWidget(this);
  auto* switchLayout = new QHBoxLayout(switches);
  switchLayout->setContentsMargins(0, 0, 0, 0);
  for (QCheckBox* box : {noPrint_, noCopy_, noResume_}) switchLayout->addWidget(box);
  switchLayout->addStretch(1);
  layout->addRow("Reader:", switches);

  // toggled follows setChecked() as well as a click, so ReadFrom emits changed() for each box it
  // alters, while the rest of the fields are still to be read.
  for (QCheckBox* box : {protect_, expires_, noPrint_, noCopy_, noResume_}) {
    connect(box, &QCheckBox::toggled, this, &ProtectionSection::changed);
  }
  // Qt calls slots in the order they were connected: a direct listener of changed() runs before
  // the rows are enabled or disabled.
  connect(protect_, &QCheckBox::toggled, this, &ProtectionSection::EnableFields);
  connect(expires_, &QCheckBox::toggled, this, &ProtectionSection::EnableFields);
  // textChanged also follows clear(), so emptying the field in ReadFrom hides the strength line.
  connect(password_, &QLineEdit::textChanged, this, &ProtectionSection::ShowStrength);
  for (QLineEdit* line : {password_, again_, signKey_}) {
    connect(line, &QLineEdit::textChanged, this, &ProtectionSection::changed);
  }
  connect(kdf_, &QComboBox::currentIndexChanged, this, &ProtectionSection::changed);
  connect(lastDay_, &QDateEdit::dateChanged, this, &ProtectionSection::changed);
  connect(chooseKey, &QPushButton::clicked, this, [this] {
    // A cancelled dialog returns an empty text, which must not wipe the key file already named.
    const QString file =
        QFileDialog::getOpenFileName(this, "Choose your secret key file", signKey_->text());
    if (!file.isEmpty()) signKey_->setText(file);
  });
  connect(makeKey, &QPushButton::clicked, this, &ProtectionSection::MakeKeyPair);
  // No box has been toggled yet, so the dependent fields get their first state here.
  EnableFields();
}

// Fills this section's part of the form and leaves the rest alone. The key derivation is written
// even when no password is wanted; OptionsOf passes it on only with one.
void ProtectionSection::WriteInto(PublisherForm& form) const {
  form.password = protect_->isChecked();
  form.kdf = kdf_->currentData().toString().toStdString();
  form.signKey = signKey_->text().toStdString();
  // An empty text stands for no last day; the day left in the disabled field is not written.
  form.expires = expires_->isChecked() ? lastDay_->date().toString(kDayFormat).toStdString() : "";
  form.noPrint = noPrint_->isChecked();
  form.noCopy = noCopy_->isChecked();
  form.noResume = noResume_->isChecked();
}

void ProtectionSection::ReadFrom(const PublisherForm& form) {
  protect_->setChecked(form.password);
  password_->clear();
  again_->clear();
  // findData gives -1 for a level the list lacks; max makes that 0, the first level, where -1
  // would leave nothing chosen.
  kdf_->setCurrentIndex(std::max(0, kdf_->findData(QString::fromStdString(form.kdf))));
  signKey_->setText(QString::fromStdString(form.signKey));
  // An empty or unreadable text gives an invalid day: the box is then unticked and the date field
  // keeps the day it had.
  const QDate day = QDate::fromString(QString::fromStdString(form.expires), kDayFormat);
  expires_->setChecked(day.isValid());
  if (day.isValid()) lastDay_->setDate(day);
  noPrint_->setChecked(form.noPrint);
  noCopy_->setChecked(form.noCopy);
  noResume_->setChecked(form.noResume);
  // setChecked emits nothing when the state stays the same, so the fields are set here whatever
  // changed.
  EnableFields();
}

// Each FieldProblem was told its Field when it was made, so the whole map goes to each and nothing
// is sorted here.
void ProtectionSection::ShowProblems(const std::map<Field, std::string>& problems) {
  for (FieldProblem* problem :
       {passwordProblem_, againProblem_, signKeyProblem_, expiresProblem_}) {
    problem->ShowFrom(problems);
  }
}

Secret ProtectionSection::Password() const {
  return SecretOf(password_);
}
Secret ProtectionSection::PasswordAgain() const {
  return SecretOf(again_);
}

// Judges a fresh Secret at each edit of the first password field. The verdict is advice:
// ProblemsOf does not refuse a weak password.
void ProtectionSection::ShowStrength() {
  const Secret password = Password();
  strength_->setVisible(!password.Empty());
  if (password.Empty()) return;
  const PasswordStrength strength = StrengthOf(password);
  // A password that passes the checks but scores under kWeakScore has no reason, so words are
  // supplied: 29 shows "Weak: easy to guess", 30 shows "Strength: 30 of 100".
  if (strength.weak) {
    strength_->setText(QString("Weak: %1")
                           .arg(QString::fromStdString(strength.reason.empty() ? "easy to guess"
                                                                               : strength.reason)));
    strength_->setStyleSheet("color: #9a5b00;");
  } else {
    strength_->setText(QString("Strength: %1 of 100").arg(strength.score));
    strength_->setStyleSheet("color: #1b6e20;");
  }
}

void ProtectionSection::MakeKeyPair() {
  // The dialog returns the name of an existing file without asking, so what becomes of that file
  // rests with publisher::MakeKeyPair.
  const QString path = QFileDialog::getSaveFileName(
      this, "Where to keep your new secret key (its public key goes beside it as .pub)",
      "publisher.key", {}, nullptr, QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return;
  try {
    // The namespace is needed: the bare name would find this method, which takes no path.
    const MadeKeyPair made = publisher::MakeKeyPair(path.toStdString());
    // Reached only when the pair was made: after an exception the former key stays in the field.
    // The new text emits changed() through textChanged.
    signKey_->setText(QString::fromStdString(made.secretKey));
    // One arg() call fills the three markers in a single pass; chained calls would also replace a
    // "%2" that stands in the first path.
    keyMade_->setText(QString("Made a key pair: keep %1 to yourself and give %2 to your readers; "
                              "its fingerprint is %3.")
                          .arg(QString::fromStdString(made.secretKey),
                               QString::fromStdString(made.publicKey),
                               QString::fromStdString(made.fingerprint)));
    keyMade_->show();
  } catch (const std::exception& e) {
    QMessageBox::warning(this, "No key pair was made", QString::fromStdString(e.what()));
  }
}

// Disabled fields keep their content, so ticking a box again brings back the typed password or the
// day.
void ProtectionSection::EnableFields() {
  passwordRows_->setEnabled(protect_->isChecked());
  lastDay_->setEnabled(expires_->isChecked());
}

}  // namespace zarqenta::publisher
