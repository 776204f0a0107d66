// The publisher's window on Qt's offscreen platform: what it tells its preview process, the
// strength it gives a password, a document dropped on it, the plain settings' fields made from
// the settings table, and Build kept off while a field is refused.

#include "publisher/publisher_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "publisher/build_worker.h"
#include "publisher/document_section.h"
#include "publisher/field_problem.h"
#include "publisher/look_section.h"
#include "publisher/password_strength.h"
#include "publisher/preview_process.h"
#include "publisher/remembered_form.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "support/viewer_elf.h"

// A QString a check names is printed as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zarqenta::publisher {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(PreviewMessage, TheFormReachesThePreviewAsItWasWhateverItsTextsHold) {
  struct Case {
    const char* name;
    std::string text;  // in every text the message carries
    bool raise;
  };
  const std::vector<Case> cases = {
      {"plain", "Manual", false},
      {"the line's own marks", "a&b=c%d+e f\ng\r\n", true},
      {"beyond ASCII", "Bücher – 書籍 🙂", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewMessage sent;
    sent.form.document = "/d/" + c.text + ".pdf";
    SetPlainText(sent.form, setting::kCaption, c.text);
    sent.form.splash = SplashKind::kEmbedded;
    sent.form.splashAddress = "https://example.org/?q=" + c.text;
    sent.form.splashPage = "/p/" + c.text + ".html";
    sent.form.splashAssets = "/p/" + c.text;
    sent.form.splashWidth = 640;
    sent.form.splashHeight = 480;
    sent.form.scrollbars = "bottom";
    sent.raise = c.raise;
    const QByteArray line = EncodePreviewMessage(sent);
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);  // one line however the texts break
    const std::optional<PreviewMessage> got = DecodePreviewMessage(line.chopped(1));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->form, sent.form);
    EXPECT_EQ(got->raise, c.raise);
  }
  EXPECT_FALSE(DecodePreviewMessage("caption=Manual"));
  EXPECT_FALSE(DecodePreviewMessage(""));
}

TEST(PasswordStrength, ADictionaryWordIsWeakWithTheReasonAndAPassphraseIsNot) {
  const PasswordStrength word = StrengthOf(Secret("password"));
  EXPECT_TRUE(word.weak);
  EXPECT_FALSE(word.reason.empty());
  const PasswordStrength phrase = StrengthOf(Secret("Quiet Harbour 59 at low tide"));
  EXPECT_FALSE(phrase.weak) << phrase.reason;
  EXPECT_GE(phrase.score, kWeakScore);
  EXPECT_TRUE(phrase.reason.empty());
}

TEST(DocumentDrop, OneLocalFileDroppedBecomesTheDocument) {
  struct Case {
    const char* name;
    QList<QUrl> urls;
    bool taken;
  };
  const QString pdf = "/tmp/manual.pdf";
  const std::vector<Case> cases = {
      {"one local file", {QUrl::fromLocalFile(pdf)}, true},
      {"two files", {QUrl::fromLocalFile(pdf), QUrl::fromLocalFile("/tmp/b.pdf")}, false},
      {"a web address", {QUrl("https://example.org/manual.pdf")}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new section for each case: a refused drop must leave Document() empty, and no path from an
    // earlier case can linger.
    DocumentSection section;
    QMimeData data;
    // The event keeps a pointer to the data without owning it, so the data must outlive the drop.
    data.setUrls(c.urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the section, as the drag that brought it would have it delivered.
    static_cast<QObject&>(section).event(&drop);
    EXPECT_EQ(section.Document(), c.taken ? pdf.toStdString() : std::string());
  }
}

// Each plain setting's field is a line edit named by its row's key, labelled with its row's label;
// what is typed there is the form's text for the row, and a form's text shows there.
TEST(LookSectionPlain, EachRowWithAFormFieldIsALabelledLineOfTheForm) {
  LookSection section;
  const std::vector<const SettingRow*> rows = PlainFormRows();
  ASSERT_FALSE(rows.empty());
  PublisherForm given;
  for (const SettingRow* row : rows) {
    SCOPED_TRACE(std::string(row->name));
    auto* line =
        section.findChild<QLineEdit*>(QString::fromUtf8(row->formKey.data(), row->formKey.size()));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->placeholderText().toStdString(), row->formHint);
    bool labelled = false;
    for (const QLabel* label : section.findChildren<QLabel*>()) {
      labelled = labelled || (label->buddy() == line &&
                              label->text().toStdString() == std::string(row->formLabel) + ":");
    }
    EXPECT_TRUE(labelled);
    line->setText(QString::fromStdString("typed " + std::string(row->formKey)));
    SetPlainText(given, *row, "shown " + std::string(row->formKey));
  }
  PublisherForm written;
  section.WriteInto(written);
  for (const SettingRow* row : rows) {
    EXPECT_EQ(PlainText(written, *row), "typed " + std::string(row->formKey));
  }
  section.ReadFrom(given);
  PublisherForm again;
  section.WriteInto(again);
  EXPECT_EQ(again.plain, given.plain);
}

// A letter after '&' takes the keyboard to one field alone: a label from a new row that took a
// letter already taken would make Alt and that letter go between the two.
TEST(PublisherWindowKeys, NoTwoLabelsOrButtonsShareAMnemonic) {
  PublisherWindow window{"zarqenta"};
  std::map<QChar, QString> taken;
  const auto take = [&](const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      const QChar letter = text[i + 1].toLower();
      const auto [it, fresh] = taken.emplace(letter, text);
      EXPECT_TRUE(fresh) << text.toStdString() << " and " << it->second.toStdString();
      return;
    }
  };
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->buddy()) take(label->text());
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    take(button->text());
  }
  EXPECT_TRUE(taken.contains('c'));  // the caption's
}

// A one-page PDF the engine opens, its cross-reference where its startxref says; `padding`
// bytes of a comment make it that much larger.
std::string OnePagePdf(std::size_t padding = 0) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const char* objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
  };
  for (int i = 0; i < 3; ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  if (padding > 0) pdf += "%" + std::string(padding, 'x') + "\n";
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A window whose viewer and document are there, its fields reached by their names.
class PublisherWindowTest : public testing::Test {
 protected:
  PublisherWindowTest() {
    WriteFile(viewer, std::string_view("#!/bin/sh\n"));
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    WriteFile(document, OnePagePdf());
  }
  QLineEdit* Field(const char* name) { return window.findChild<QLineEdit*>(name); }
  bool BuildOn() { return window.findChild<QPushButton*>("build")->isEnabled(); }
  // Every field's problem said, and what is said beside Build.
  QString ProblemsShown() {
    QStringList shown;
    for (const FieldProblem* problem : window.findChildren<FieldProblem*>()) {
      if (!problem->Problem().isEmpty()) shown << problem->Problem();
    }
    const auto* blocked = window.findChild<FittedLabel*>("buildBlocked");
    if (!blocked->isHidden()) shown << blocked->Whole();
    return shown.join("\n");
  }

  // The order of these members matters: the later ones use folder, and XDG_CONFIG_HOME must point
  // into it before the window is built. They go in reverse order, so the window is destroyed while
  // the folder and the setting still stand.
  TempFolder folder{"zarqenta-publisher-window"};
  testing_support::ScopedEnvironment config{"XDG_CONFIG_HOME", folder / "config"};
  std::string viewer = folder / "zarqenta";
  std::string document = folder / "manual.pdf";
  PublisherWindow window{QString::fromStdString(viewer)};
};

TEST_F(PublisherWindowTest, BuildIsOffWhileAFieldIsRefusedAndSaysWhy) {
  ASSERT_TRUE(Field("documentPath") && Field("output") && Field("exitAddress"));
  EXPECT_FALSE(BuildOn());  // nothing chosen yet
  Field("documentPath")->setText(QString::fromStdString(document));
  Field("output")->setText(QString::fromStdString(folder / "Manual.zq"));
  EXPECT_TRUE(BuildOn()) << ProblemsShown().toStdString();

  Field("exitAddress")->setText("ftp://example.org");
  EXPECT_FALSE(BuildOn());
  EXPECT_TRUE(ProblemsShown().contains("ftp://example.org: not an http or https address"))
      << ProblemsShown().toStdString();
  EXPECT_FALSE(ProblemsShown().contains("--exit-url"));

  // A host name and path typed without the scheme is taken, and shown whole once typed.
  Field("exitAddress")->setText("example.com/welcome");
  EXPECT_TRUE(BuildOn()) << ProblemsShown().toStdString();
  emit Field("exitAddress")->editingFinished();
  EXPECT_EQ(Field("exitAddress")->text(), "https://example.com/welcome");

  Field("exitAddress")->setText("https://example.org/bye");
  EXPECT_TRUE(BuildOn()) << ProblemsShown().toStdString();

  std::filesystem::remove(viewer);  // the viewer the files are made of is gone
  Field("output")->setText(QString::fromStdString(folder / "Other.zq"));
  EXPECT_FALSE(BuildOn());
  EXPECT_TRUE(ProblemsShown().contains("reinstall Zarqenta")) << ProblemsShown().toStdString();
}

// A document cut short, or one whose structure holds but the engine cannot open, keeps Build
// off with why; the box that builds it all the same shows only then, and lets it be built.
TEST_F(PublisherWindowTest, ADamagedDocumentIsRefusedUntilItIsAllowed) {
  WriteFile(folder / "cut.pdf", OnePagePdf().substr(0, 150));
  // No catalog: the engine finds no page to show.
  WriteFile(folder / "hollow.pdf", testing_support::SoundPdf("1 0 obj\n(text)\nendobj\n"));
  Field("output")->setText(QString::fromStdString(folder / "Manual.zq"));
  auto* allow = window.findChild<QCheckBox*>("allowDamaged");
  ASSERT_TRUE(allow);
  Field("documentPath")->setText(QString::fromStdString(document));
  EXPECT_TRUE(BuildOn()) << ProblemsShown().toStdString();
  EXPECT_TRUE(allow->isHidden());
  for (const char* name : {"cut.pdf", "hollow.pdf"}) {
    SCOPED_TRACE(name);
    Field("documentPath")->setText(QString::fromStdString(folder / name));
    emit Field("documentPath")->editingFinished();
    EXPECT_FALSE(BuildOn());
    EXPECT_TRUE(ProblemsShown().contains("a reader would get an error in place of its pages") ||
                ProblemsShown().contains("they would get an error in place of its pages"))
        << ProblemsShown().toStdString();
    ASSERT_FALSE(allow->isHidden());
    allow->setChecked(true);
    EXPECT_TRUE(BuildOn()) << ProblemsShown().toStdString();
  }
  // Another document is judged afresh.
  Field("documentPath")->setText(QString::fromStdString(document));
  EXPECT_FALSE(allow->isChecked());
  EXPECT_TRUE(allow->isHidden());
}

// Closed while a large build runs: the build is held while the question is asked; Yes leaves
// nothing of it (no temporary file, no output), No lets it finish.
TEST_F(PublisherWindowTest, ClosingDuringABuildHoldsItWhileAskingAndYesKeepsNothing) {
  WriteFile(viewer, viewer_elf::ViewerElf());
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  WriteFile(document, OnePagePdf(std::size_t{300} << 20));
  const std::string out = folder / "out";
  std::filesystem::create_directory(out);
  const auto filesIn = [&out] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Yes" : "No");
    PublisherWindow window{QString::fromStdString(viewer)};  // a window closed once is done
    const auto Field = [&window](const char* name) { return window.findChild<QLineEdit*>(name); };
    Field("documentPath")->setText(QString::fromStdString(document));
    Field("output")->setText(QString::fromStdString(out + "/Manual.zq"));
    window.show();
    window.findChild<QPushButton*>("build")->click();
    auto* worker = window.findChild<BuildWorker*>();
    ASSERT_TRUE(worker && worker->Running());
    bool asked = false;
    bool heldWhileAsked = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      asked = true;
      // Held at its next chunk, and nothing more is written while the question waits.
      for (int i = 0; i < 500 && !worker->Held(); ++i) QTest::qWait(10);
      heldWhileAsked = worker->Held();
      box->button(stop ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    window.close();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(heldWhileAsked);
    for (int i = 0; i < 3000 && worker->Running(); ++i) QTest::qWait(10);
    QCoreApplication::processEvents();
    if (stop) {
      EXPECT_TRUE(filesIn().empty()) << filesIn().front();
      EXPECT_FALSE(window.isVisible());
    } else {
      EXPECT_EQ(filesIn(), std::vector<std::string>{"Manual.zq"});
      EXPECT_TRUE(window.isVisible());
      std::filesystem::remove(out + "/Manual.zq");
    }
  }
}

// "Built." and its report tell of the form as it was built: they go with the first edit.
TEST_F(PublisherWindowTest, TheLastBuildsOutcomeGoesWhenTheFormChanges) {
  WriteFile(viewer, viewer_elf::ViewerElf());
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  Field("documentPath")->setText(QString::fromStdString(document));
  Field("output")->setText(QString::fromStdString(folder / "Manual.zq"));
  window.findChild<QPushButton*>("build")->click();
  auto* worker = window.findChild<BuildWorker*>();
  for (int i = 0; i < 3000 && worker->Running(); ++i) QTest::qWait(10);
  QCoreApplication::processEvents();
  auto* status = window.findChild<QLabel*>("buildStatus");
  ASSERT_EQ(status->text(), "Built.");
  EXPECT_FALSE(window.findChild<QPushButton*>("openIt")->isHidden());
  Field("exitAddress")->setText("https://example.org/bye");
  EXPECT_EQ(status->text(), "");
  EXPECT_TRUE(window.findChild<QPushButton*>("openIt")->isHidden());
  EXPECT_TRUE(window.findChild<QWidget*>("buildReport")->isHidden());
}

// A window made once its viewer is there, so that only the form's fields hold Build back.
class FreshWindowTest : public PublisherWindowTest {
 protected:
  FreshWindowTest() : fresh{QString::fromStdString(viewer)} {}
  QLineEdit* FreshField(const char* name) { return fresh.findChild<QLineEdit*>(name); }
  // Each field's problem said; what Build waits for is said beside it, apart.
  QStringList FreshProblems() {
    QStringList shown;
    for (const FieldProblem* problem : fresh.findChildren<FieldProblem*>()) {
      if (!problem->Problem().isEmpty()) shown << problem->Problem();
    }
    return shown;
  }
  // The problem a field is marked with: its tip, its mark's, its description, its tint; empty
  // when it is not marked (and then none of them may be left).
  QString MarkOf(const char* name) {
    QLineEdit* line = FreshField(name);
    auto* sign = fresh.findChild<QAction*>(QString(name) + "Problem");
    const bool tinted = line->palette().color(QPalette::Base) == RefusedTint();
    EXPECT_EQ(sign->isVisible(), tinted) << name;
    if (!tinted) {
      EXPECT_TRUE(line->toolTip().isEmpty() && line->accessibleDescription().isEmpty()) << name;
      return {};
    }
    EXPECT_EQ(sign->toolTip(), line->toolTip()) << name;
    EXPECT_EQ(line->accessibleDescription(), line->toolTip()) << name;
    return line->toolTip();
  }
  QString SaidBesideBuild() {
    const auto* blocked = fresh.findChild<FittedLabel*>("buildBlocked");
    return blocked->isHidden() ? QString() : blocked->Whole();
  }
  void Activate() {
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    QApplication::setActiveWindow(&fresh);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
  }
  QPushButton* FreshBuild() { return fresh.findChild<QPushButton*>("build"); }
  PublisherWindow fresh;
};

// Nothing is red before the publisher does anything; a field edited, or left after it had the
// keyboard, says its problem; Build pressed says every field's and takes the keyboard to the
// first.
TEST_F(FreshWindowTest, AProblemShowsOnceItsFieldIsTouchedOrBuildIsPressed) {
  EXPECT_TRUE(FreshProblems().isEmpty()) << FreshProblems().join("\n").toStdString();
  EXPECT_TRUE(FreshBuild()->isEnabled());

  EXPECT_EQ(MarkOf("exitAddress"), "");
  FreshField("exitAddress")->setText("ftp://example.org");  // edited
  EXPECT_EQ(FreshProblems().size(), 1) << FreshProblems().join("\n").toStdString();
  EXPECT_FALSE(FreshBuild()->isEnabled());
  const QString refused =
      "ftp://example.org: not an http or https address; give one such as https://example.org/";
  EXPECT_EQ(MarkOf("exitAddress"), refused);
  EXPECT_EQ(SaidBesideBuild(), "Exit address: " + refused);
  FreshField("exitAddress")->clear();
  EXPECT_TRUE(FreshProblems().isEmpty()) << FreshProblems().join("\n").toStdString();
  EXPECT_EQ(MarkOf("exitAddress"), "");
  EXPECT_EQ(SaidBesideBuild(), "");

  QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);  // left, never edited
  QApplication::sendEvent(FreshField("output"), &left);
  ASSERT_EQ(FreshProblems().size(), 1);
  EXPECT_TRUE(FreshProblems().front().contains("output") ||
              FreshProblems().front().contains("save"))
      << FreshProblems().front().toStdString();
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);  // the window lost it
  QApplication::sendEvent(FreshField("documentPath"), &away);
  EXPECT_EQ(FreshProblems().size(), 1);

  FreshBuild()->setEnabled(true);  // as it is while no problem shows
  FreshBuild()->click();
  EXPECT_EQ(FreshProblems().size(), 2) << FreshProblems().join("\n").toStdString();
  EXPECT_TRUE(FreshProblems().join("\n").contains("choose the PDF document"));
  EXPECT_FALSE(FreshBuild()->isEnabled());
  EXPECT_EQ(fresh.focusWidget(), FreshField("documentPath"));
  EXPECT_TRUE(SaidBesideBuild().startsWith("Document: choose the PDF document"))
      << SaidBesideBuild().toStdString();
}

// Beside Build, the problem of the marked field the publisher is in, else the first one's, with
// how many fields are marked; a field fine again leaves it to the next.
TEST_F(FreshWindowTest, BesideBuildIsTheProblemOfTheFieldWithTheKeyboardElseTheFirst) {
  FreshField("documentPath")->setText(QString::fromStdString(document));
  Activate();
  FreshField("exitAddress")->setText("ftp://example.org");
  FreshField("output")->setText(QString::fromStdString(folder / "missing/Manual.zq"));
  ASSERT_EQ(FreshProblems().size(), 2) << FreshProblems().join("\n").toStdString();
  const QString exit =
      "Exit address: ftp://example.org: not an http or https address; give one such as "
      "https://example.org/";
  const QString both = " (Build waits for 2 fields marked)";

  FreshField("caption")->setFocus();  // a field that is fine: the first marked is told
  EXPECT_EQ(SaidBesideBuild(), exit + both);
  FreshField("output")->setFocus();
  EXPECT_TRUE(SaidBesideBuild().startsWith("Save as: ")) << SaidBesideBuild().toStdString();
  EXPECT_TRUE(SaidBesideBuild().contains(MarkOf("output")));
  EXPECT_TRUE(SaidBesideBuild().endsWith(both)) << SaidBesideBuild().toStdString();
  FreshField("exitAddress")->setFocus();
  EXPECT_EQ(SaidBesideBuild(), exit + both);

  FreshField("exitAddress")->clear();  // the one it was in is fine: the other is told
  EXPECT_TRUE(SaidBesideBuild().startsWith("Save as: ")) << SaidBesideBuild().toStdString();
  EXPECT_FALSE(SaidBesideBuild().contains("Build waits for"));
}

// Told beside Build, a problem longer than its two lines is cut at a word and shown whole in
// its tip; the count after it is kept.
TEST(FittedText, CutsAtAWordKeepingTheTailAndLeavesAShortTextWhole) {
  const QFontMetrics metrics(QApplication::font());
  const int width = 40 * metrics.horizontalAdvance('x');
  const QString tail = " (Build waits for 3 fields marked)";
  EXPECT_EQ(FittedText("Caption: too long.", metrics, width, 2, tail), "Caption: too long." + tail);
  QStringList words;
  for (int i = 0; i < 80; ++i) words << QString("word%1").arg(i);
  const QString cut = FittedText(words.join(' '), metrics, width, 2, tail);
  ASSERT_TRUE(cut.endsWith(QChar(0x2026) + tail)) << cut.toStdString();
  const QString kept = cut.chopped(tail.size() + 1);
  EXPECT_TRUE(words.join(' ').startsWith(kept + " ")) << kept.toStdString();  // at a word
  EXPECT_LE(metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, cut).height(),
            2 * metrics.lineSpacing());
  EXPECT_EQ(FittedText(words.join(' '), metrics, 0, 2, tail), words.join(' ') + tail);  // unlaid
}

// Where each control is in the window, by its name.
std::map<QString, QRect> ControlPlaces(const QWidget& window) {
  std::map<QString, QRect> places;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QLineEdit*>(w) ||
                         qobject_cast<const QAbstractButton*>(w) ||
                         w->inherits("QAbstractSpinBox") || w->inherits("QComboBox");
    if (!control || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    places[w->objectName()] = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
  }
  return places;
}

// A problem coming or going moves no control: a field is marked in place, the box that builds
// a damaged document has its room kept, and what Build waits for is said beside it.
TEST_F(FreshWindowTest, NoControlMovesWhenProblemsComeAndGo) {
  WriteFile(folder / "cut.pdf", OnePagePdf().substr(0, 150));
  fresh.resize(800, 900);
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(10);
    }
  };
  settle();
  const std::map<QString, QRect> before = ControlPlaces(fresh);
  ASSERT_TRUE(before.contains("build") && before.contains("exitAddress") &&
              before.contains("output") && before.contains("password"));

  FreshBuild()->click();  // every field's problem
  FreshField("documentPath")->setText(QString::fromStdString(folder / "cut.pdf"));
  FreshField("exitAddress")->setText("ftp://example.org");
  FreshField("caption")->setText(QString(300, 'x') + "\x01");
  fresh.findChild<QCheckBox*>("protectWithPassword")->setChecked(true);
  FreshField("password")->setText("password");
  settle();
  EXPECT_GE(FreshProblems().size(), 4) << FreshProblems().join("\n").toStdString();
  EXPECT_FALSE(fresh.findChild<QCheckBox*>("allowDamaged")->isHidden());
  EXPECT_EQ(ControlPlaces(fresh), before);

  FreshField("documentPath")->setText(QString::fromStdString(document));
  FreshField("output")->setText(QString::fromStdString(folder / "Manual.zq"));
  FreshField("exitAddress")->clear();
  FreshField("caption")->clear();
  FreshField("password")->clear();
  fresh.findChild<QCheckBox*>("protectWithPassword")->setChecked(false);
  settle();
  EXPECT_TRUE(FreshProblems().isEmpty()) << FreshProblems().join("\n").toStdString();
  EXPECT_EQ(ControlPlaces(fresh), before);
}

// The whole form, with the rows any splash window adds and the room of a build's report, shows
// at once in a window that fits a 1280 x 1024 screen with its frame: the size it opens at on
// such a screen scrolls nothing.
TEST_F(FreshWindowTest, TheWholeFormFitsA1280By1024ScreenWithoutScrolling) {
  const QSize hint = fresh.sizeHint();
  EXPECT_LE(hint.width(), 1280);
  EXPECT_LE(hint.height(), 1024 - 40) << "with a frame's title it is taller than the screen";
  fresh.resize(hint);  // as the window opens where the screen has room for it
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  auto* scroll = fresh.findChild<QScrollArea*>();
  auto* splash = fresh.findChild<QComboBox*>("splashKind");
  ASSERT_TRUE(scroll && splash);
  for (int kind = 0; kind < splash->count(); ++kind) {
    SCOPED_TRACE(splash->itemText(kind).toStdString());
    splash->setCurrentIndex(kind);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    const QRect seen = scroll->viewport()->rect();
    for (const char* name : {"documentPath", "caption", "exitAddress", "password", "noResume",
                             "output", "build", "buildStatus", "openIt", "buildReport"}) {
      const auto* w = fresh.findChild<QWidget*>(name);
      ASSERT_TRUE(w) << name;
      const QRect place(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
      EXPECT_FALSE(w->size().isEmpty()) << name;
      EXPECT_TRUE(seen.contains(place)) << name << " lies out of view";
    }
  }
  // Every line of a build's words shows without scrolling the report.
  const auto* report = fresh.findChild<QWidget*>("buildReport");
  EXPECT_GE(report->height(), 8 * report->fontMetrics().lineSpacing());
}

// The remembered form names the signing key's path and the publisher's addresses: the file and
// its folder are the owner's alone, whether the publisher writes them or finds them readable.
TEST(RememberedFormFile, IsTheOwnersAloneOnceWrittenAndOnceReadAtTheStart) {
  namespace fs = std::filesystem;
  constexpr fs::perms kMode = fs::perms::all;
  TempFolder folder{"zarqenta-publisher-conf"};
  const std::string home = folder / "config";
  testing_support::ScopedEnvironment config{"XDG_CONFIG_HOME", home};
  ASSERT_EQ(RememberedFormFile().toStdString(), home + "/zarqenta/publisher.conf");
  const fs::path file = home + "/zarqenta/publisher.conf";
  const auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & kMode; };
  const fs::perms ownerFile = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms readable = ownerFile | fs::perms::group_read | fs::perms::others_read;

  PublisherForm form;
  form.document = "/docs/manual.pdf";
  form.exitAddress = "https://example.org/bye";
  Remember(form);  // no folder yet: every one made is the owner's
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(modeOf(file), ownerFile);
  EXPECT_EQ(modeOf(file.parent_path()), fs::perms::owner_all);
  EXPECT_EQ(modeOf(home), fs::perms::owner_all);
  Remember(form);  // written again, it stays so
  EXPECT_EQ(modeOf(file), ownerFile);

  // Left readable by an earlier publisher: made the owner's when the form is read at the start.
  fs::permissions(file, readable);
  fs::permissions(file.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  EXPECT_EQ(RememberedForm().exitAddress, form.exitAddress);
  EXPECT_EQ(modeOf(file), ownerFile);
  EXPECT_EQ(modeOf(file.parent_path()), fs::perms::owner_all);
  // A folder of the user's that was there before is left as it was.
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  Remember(form);
  EXPECT_EQ(modeOf(home), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace
}  // namespace zarqenta::publisher

int main(int argc, char** argv) {
  // Set before QApplication is made, since its constructor chooses the platform plugin. The tests
  // build widgets, which need that object to exist first, so they run from this main.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
