#pragma once

// How the document is protected: a password typed twice (masked, its strength shown) with the
// key derivation's level, a signature with the publisher's key (or a new key pair), a last day
// it may be read, and the reader's switches: no printing, no copying, no resuming.

#include <QGroupBox>
#include <map>
#include <string>

#include "base/secret.h"
#include "publisher/publisher_form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace zarqenta::publisher {

class FieldProblem;

class ProtectionSection : public QGroupBox {
  Q_OBJECT

 public:
  explicit ProtectionSection(QWidget* parent = nullptr);

  void WriteInto(PublisherForm& form) const;
  // Everything but the password, which a form never holds: the fields are emptied.
  void ReadFrom(const PublisherForm& form);
  void ShowProblems(const std::map<Field, std::string>& problems);

  // The two passwords as typed, in UTF-8, as Secrets read from the fields' own text.
  Secret Password() const;
  Secret PasswordAgain() const;

 signals:
  void changed();

 private:
  void ShowStrength();
  void MakeKeyPair();
  void EnableFields();

  QCheckBox* protect_;
  QLineEdit* password_;
  QLineEdit* again_;
  QLabel* strength_;
  QComboBox* kdf_;
  QWidget* passwordRows_;
  QLineEdit* signKey_;
  QLabel* keyMade_;
  QCheckBox* expires_;
  QDateEdit* lastDay_;
  QCheckBox* noPrint_;
  QCheckBox* noCopy_;
  QCheckBox* noResume_;
  FieldProblem* passwordProblem_;
  FieldProblem* againProblem_;
  FieldProblem* signKeyProblem_;
  FieldProblem* expiresProblem_;
};

}  // namespace zarqenta::publisher
