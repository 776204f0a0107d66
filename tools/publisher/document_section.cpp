/*
 * Takes the path of a PDF, typed, chosen or dropped, and shows its first page, page count and
 * size. Each way in ends in the path field, whose textChanged emits changed. EngineProblem gives
 * the owner a reason to refuse the document; ShowProblems takes the refusals back in and settles
 * the checkbox and the thumbnail. Both rely on Load, which opens a path once and keeps the outcome
 * in engine_.
 */
#include "publisher/document_section.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfDocument>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "publisher/field_problem.h"

namespace zarqenta::publisher {

namespace {

constexpr int kThumbnailPixels = 128;  // as high as the fields beside it
// A point is 1/72 inch and an inch is 25.4 mm, so 595 x 842 pt reads as 210 x 297 mm.
constexpr double kMillimetresPerPoint = 25.4 / 72.0;

// The local file a drag carries, when it carries exactly one.
QString DroppedFile(const QMimeData* data) {
  // Two files at once, or a web address, give an empty string, which the drag and drop handlers
  // take as a refusal.
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString PageSizeText(QSizeF points) {
  return QString("%1 x %2 mm (%3 x %4 pt)")
      .arg(qRound(points.width() * kMillimetresPerPoint))
      .arg(qRound(points.height() * kMillimetresPerPoint))
      .arg(qRound(points.width()))
      .arg(qRound(points.height()));
}

}  // namespace

DocumentSection::DocumentSection(QWidget* parent)
    : QGroupBox("Document", parent), pdf_(new QPdfDocument(this)) {
  setObjectName("documentSection");
  setAcceptDrops(true);

  auto* label = new QLabel("&Document (a PDF file; you may drop one here):", this);
  path_ = new QLineEdit(this);
  path_->setObjectName("documentPath");
  path_->setAccessibleName("document");
  label->setBuddy(path_);
  auto* choose = new QPushButton("Choose...", this);
  choose->setObjectName("chooseDocument");
  choose->setAccessibleName("choose the document");
  problem_ = new FieldProblem(Field::kDocument, "Document", {path_}, this);
  allowDamaged_ =
      new QCheckBox(QString::fromUtf8(kAllowDamagedLabel.data(),
                                      static_cast<qsizetype>(kAllowDamagedLabel.size())),
                    this);
  allowDamaged_->setObjectName("allowDamaged");
  allowDamaged_->setToolTip("Readers may get an error in place of its pages");
  allowDamaged_->hide();  // shown for a document refused as damaged, in room kept for it
  QSizePolicy kept = allowDamaged_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  allowDamaged_->setSizePolicy(kept);

  thumbnail_ = new QLabel(this);
  thumbnail_->setObjectName("documentThumbnail");
  thumbnail_->setAccessibleName("first page");
  thumbnail_->setFixedSize(kThumbnailPixels, kThumbnailPixels);
  thumbnail_->setAlignment(Qt::AlignCenter);
  thumbnail_->setFrameShape(QFrame::StyledPanel);
  facts_ = new QLabel(this);
  facts_->setObjectName("documentFacts");
  facts_->setAccessibleName("pages and page size");
  facts_->setWordWrap(true);
  facts_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  facts_->setFixedHeight(2 * facts_->fontMetrics().lineSpacing() + 2);

  auto* row = new QHBoxLayout;
  row->addWidget(path_, 1);
  row->addWidget(choose);
  auto* fields = new QVBoxLayout;
  fields->addWidget(label);
  fields->addLayout(row);
  fields->addWidget(allowDamaged_);
  fields->addWidget(facts_);
  fields->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addWidget(thumbnail_, 0, Qt::AlignTop);

  connect(choose, &QPushButton::clicked, this, &DocumentSection::Choose);
  connect(path_, &QLineEdit::textChanged, this, [this] {
    // Building a damaged document anyway was said of the one before.
    const QSignalBlocker quiet(allowDamaged_);
    // With signals let through, unticking would emit changed by way of toggled, and one edit would
    // be told twice.
    allowDamaged_->setChecked(false);
    emit changed();
  });
  connect(allowDamaged_, &QCheckBox::toggled, this, &DocumentSection::changed);
}

bool DocumentSection::AllowDamaged() const {
  return allowDamaged_->isChecked();
}

void DocumentSection::SetAllowDamaged(bool allow) {
  // Call it after SetDocument: a new path unticks the box.
  allowDamaged_->setChecked(allow);
}

void DocumentSection::Load() {
  const QString path = path_->text();
  if (path == loadedPath_) return;
  // Noted before the outcome is known, so a document that fails is not tried again on every call.
  // A file replaced on disk under the same path is not read again until the path in the field
  // changes.
  loadedPath_ = path;
  pdf_->close();
  engine_ = Engine::kNone;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  const QPdfDocument::Error error = pdf_->load(path);
  if (error == QPdfDocument::Error::IncorrectPassword) {
    engine_ = Engine::kPassword;
  } else if (error != QPdfDocument::Error::None || pdf_->pageCount() < 1) {
    // A file that loads but has no pages lands here too, so kShown promises that page 0 exists.
    engine_ = Engine::kCannotOpen;
  } else {
    engine_ = Engine::kShown;
  }
}

std::optional<std::string> DocumentSection::EngineProblem() {
  Load();
  if (engine_ != Engine::kCannotOpen) return std::nullopt;
  // ShowProblems looks for kAllowDamagedLabel in the problem's text to know a damaged document, so
  // the label must stay in this message or the box would not be offered for it.
  return "the PDF engine readers have cannot open this document, so they would get an error in "
         "place of its pages; choose another PDF, or tick \u201c" +
         std::string(kAllowDamagedLabel) + "\u201d";
}

std::string DocumentSection::Document() const {
  return path_->text().toStdString();
}

void DocumentSection::SetDocument(const std::string& path) {
  path_->setText(QString::fromStdString(path));
}

void DocumentSection::ShowProblems(const std::map<Field, std::string>& problems) {
  problem_->ShowFrom(problems);
  // Set first: it keeps problems.at below from throwing when the document has no problem, and
  // ShowThumbnail reads it.
  refused_ = problems.count(Field::kDocument) != 0;
  // The box that lifts a damaged document's refusal shows only for such a document, and while
  // it is ticked.
  const bool damaged =
      refused_ && problem_->Touched() &&
      problems.at(Field::kDocument).find(std::string(kAllowDamagedLabel)) != std::string::npos;
  // Once ticked, the box stays in sight even when the refusal is gone; otherwise it could not be
  // unticked.
  allowDamaged_->setVisible(damaged || allowDamaged_->isChecked());
  ShowThumbnail();
}

void DocumentSection::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DocumentSection::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  path_->setText(file);
}

void DocumentSection::Choose() {
  const QString file = QFileDialog::getOpenFileName(this, "Choose the document", path_->text(),
                                                    "PDF documents (*.pdf);;All files (*)");
  if (!file.isEmpty()) path_->setText(file);
}

// The first page of a document the build takes; nothing for one it refuses.
void DocumentSection::ShowThumbnail() {
  // A refusal counts as an empty path, so shownPath_ is emptied too and the same document is drawn
  // again once it is accepted.
  const QString path = refused_ ? QString() : path_->text();
  if (path == shownPath_) return;
  shownPath_ = path;
  thumbnail_->clear();
  facts_->clear();
  if (path.isEmpty()) return;
  Load();
  if (engine_ == Engine::kPassword) {
    facts_->setText(
        "This PDF has a password of its own: readers will be asked for it before they see its "
        "pages.");
    return;
  }
  // Reached when a document the engine cannot open was not refused, as it may be with the box
  // ticked.
  if (engine_ != Engine::kShown) {
    facts_->setText("The PDF engine cannot show this document's pages.");
    return;
  }
  const QSizeF points = pdf_->pagePointSize(0);
  const int pages = pdf_->pageCount();
  facts_->setText(QString("%1 %2; the first is %3")
                      .arg(pages)
                      .arg(pages == 1 ? "page" : "pages")
                      .arg(PageSizeText(points)));
  // Fits the page into 124 x 124: 595 x 842 pt becomes 88 x 124 pixels. A strip of 10 x 5000 pt
  // would round to a width of 0, which expandedTo lifts to 1 so that there is something to render.
  QSize pixels = points.scaled(kThumbnailPixels - 4, kThumbnailPixels - 4, Qt::KeepAspectRatio)
                     .toSize()
                     .expandedTo(QSize(1, 1));
  const QImage page = pdf_->render(0, pixels);
  thumbnail_->setPixmap(QPixmap::fromImage(page));
}

}  // namespace zarqenta::publisher
