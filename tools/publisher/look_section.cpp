/*
 * Builds the group of fields for the plain settings, the splash window and the exit address, and
 * carries their values to and from a PublisherForm. Each field's edits go out through the one
 * signal changed, which also refreshes the words on the size a reader will see. The splash kind
 * chosen decides which rows are visible, while hidden rows keep what was typed. ShowProblems hands
 * the problems found to the FieldProblem of each field, which marks it or not.
 */
#include "publisher/look_section.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "brand/options.h"
#include "publisher/field_problem.h"
#include "publisher/form_rows.h"
#include "publisher/splash_preview_layout.h"

namespace zarqenta::publisher {

namespace {

// A path field with a Choose... button that asks for a file (or, with `folder`, a folder).
QWidget* PathRow(QLineEdit* path, bool folder, const QString& title, const QString& filter,
                 QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the field to this layout makes it a child of `row`, whatever parent it was made with.
  layout->addWidget(path, 1);
  auto* choose = new QPushButton("Choose...", row);
  choose->setObjectName(path->objectName() + "Choose");
  layout->addWidget(choose);
  // Captures by value, because the title and filter must outlive this call. With `row` as the
  // context, the connection ends when the row is destroyed.
  QObject::connect(choose, &QPushButton::clicked, row, [=] {
    const QString chosen = folder ? QFileDialog::getExistingDirectory(row, title, path->text())
                                  : QFileDialog::getOpenFileName(row, title, path->text(), filter);
    // A dialog that is cancelled returns an empty string, and the path already in the field is
    // kept.
    if (!chosen.isEmpty()) path->setText(chosen);
  });
  return row;
}

QString QtText(std::string_view text) {
  // Takes the length from the view, which need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* NewLine(const QString& name, const QString& accessible, QWidget* parent) {
  auto* line = new QLineEdit(parent);
  line->setObjectName(name);
  line->setAccessibleName(accessible);
  return line;
}

QSpinBox* NewPixels(const QString& name, const QString& accessible, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setAccessibleName(accessible);
  // The box itself keeps values in this range, so a size written to the form is never below 1.
  box->setRange(1, brand::kLargestScreenPixels);
  return box;
}

}  // namespace

LookSection::LookSection(QWidget* parent) : QGroupBox("Look", parent) {
  setObjectName("lookSection");
  layout_ = new QFormLayout(this);
  layout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  // The plain settings' fields first, in the table's order, each named by its row's key.
  for (const SettingRow* row : PlainFormRows()) {
    const QString key = QtText(row->formKey);
    const QString label = QtText(row->formLabel);
    // One label gives three texts. From "&Title" come "title" as the accessible name, "Title" as
    // the name in a problem, and "&Title:" beside the field, where the ampersand marks the
    // mnemonic.
    QString accessible = label;
    accessible.remove('&');
    if (!accessible.isEmpty()) accessible[0] = accessible[0].toLower();
    QLineEdit* line = NewLine(key, accessible, this);
    line->setPlaceholderText(QtText(row->formHint));
    QString name = label;
    name.remove('&');
    auto* problem = new FieldProblem(Field::Plain(*row), name, {line}, this);
    AddRow(layout_, label + ":", line, line);
    // Kept together so that filling, reading and marking can loop over the plain settings without
    // naming them; a new row in the table needs no other change in this class.
    plain_.push_back({row, line, problem});
  }

  splash_ = new QComboBox(this);
  splash_->setObjectName("splashKind");
  splash_->setAccessibleName("splash window");
  // The kind travels as the item's data, so the wording and order of the items can change without
  // changing what is written to the form.
  splash_->addItem("None", static_cast<int>(SplashKind::kNone));
  splash_->addItem("A web address", static_cast<int>(SplashKind::kAddress));
  splash_->addItem("A page carried in the file", static_cast<int>(SplashKind::kEmbedded));
  layout_->addRow("&Splash window:", splash_);

  address_ = NewLine("splashAddress", "splash address", this);
  address_->setPlaceholderText("https://");
  addressProblem_ = new FieldProblem(Field::kSplashAddress, "Web address", {address_}, this);
  // The row is the widget placed in the layout, by which it is later shown or hidden. Here that is
  // the field itself; for the page and the assets folder it is the container that also holds the
  // button.
  addressRow_ = address_;
  AddRow(layout_, "Web &address:", addressRow_, address_);

  page_ = NewLine("splashPage", "splash page", this);
  pageProblem_ = new FieldProblem(Field::kSplashPage, "HTML page", {page_}, this);
  pageRow_ = PathRow(page_, false, "Choose the splash page", "Web pages (*.html *.htm)", this);
  AddRow(layout_, "&HTML page:", pageRow_, page_);

  assets_ = NewLine("splashAssets", "splash assets folder", this);
  assets_->setPlaceholderText("none: the page uses no other file");
  assetsProblem_ = new FieldProblem(Field::kSplashAssets, "Assets folder", {assets_}, this);
  assetsRow_ = PathRow(assets_, true, "Choose the folder of the page's files", {}, this);
  AddRow(layout_, "Assets fo&lder:", assetsRow_, assets_);

  width_ = NewPixels("splashWidth", "splash width", this);
  height_ = NewPixels("splashHeight", "splash height", this);
  scrollbars_ = new QComboBox(this);
  scrollbars_->setObjectName("scrollbars");
  scrollbars_->setAccessibleName("scroll bars");
  for (const std::string_view choice : brand::kScrollBarChoices) {
    // The choices are shown exactly as the brand lists them, since WriteInto takes the current
    // text as the value and ReadFrom searches for it. Rewording an item here would break both.
    scrollbars_->addItem(QString::fromUtf8(choice.data(), static_cast<int>(choice.size())));
  }
  auto* previewButton = new QPushButton("&Preview...", this);
  previewButton->setObjectName("preview");
  previewButton->setToolTip("Shows the splash window at its real size, as a reader will see it");
  auto* sizes = new QWidget(this);
  auto* sizeLayout = new QHBoxLayout(sizes);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(width_);
  sizeLayout->addWidget(new QLabel("\u00d7", sizes));
  sizeLayout->addWidget(height_);
  sizeLayout->addWidget(new QLabel("pixels with its frame", sizes));
  auto* barsLabel = new QLabel("Sc&roll bars:", sizes);
  barsLabel->setBuddy(scrollbars_);
  sizeLayout->addSpacing(12);
  sizeLayout->addWidget(barsLabel);
  sizeLayout->addWidget(scrollbars_);
  sizeLayout->addStretch(1);
  sizeLayout->addWidget(previewButton);
  // One problem marks both boxes. The width comes first, so it is the control that
  // FieldProblem::Control returns.
  sizeProblem_ = new FieldProblem(Field::kSplashSize, "Size", {width_, height_}, this);
  // What the reader will see of it, as the viewer's splash layout gives it.
  seenSize_ = new QLabel(this);
  seenSize_->setObjectName("splashSeenSize");
  seenSize_->setAccessibleName("what the reader sees");
  seenSize_->setWordWrap(true);
  // The boxes and the words under them form one cell, so they are shown and hidden together.
  sizeRow_ = Stacked(this, {sizes, seenSize_});
  auto* sizeLabel = new QLabel("Si&ze:", this);
  sizeLabel->setBuddy(width_);
  layout_->addRow(sizeLabel, sizeRow_);

  exit_ = NewLine("exitAddress", "exit address", this);
  exit_->setPlaceholderText("none; or an https:// page opened when the reader closes it");
  exitProblem_ = new FieldProblem(Field::kExitAddress, "Exit address", {exit_}, this);
  // Choosing scroll bars counts as touching the size, though the combo box itself is not marked.
  sizeProblem_->Watch({scrollbars_});
  AddRow(layout_, "E&xit address:", exit_, exit_);

  // Connected after the FieldProblems made their own connections. Qt calls slots in the order they
  // were connected, so a field is already touched by the time changed goes out for its edit.
  for (const PlainLine& plain : plain_) {
    connect(plain.line, &QLineEdit::textChanged, this, &LookSection::changed);
  }
  for (QLineEdit* line : {address_, page_, assets_, exit_}) {
    connect(line, &QLineEdit::textChanged, this, &LookSection::changed);
  }
  // An address typed without its scheme is shown whole once it is typed.
  for (QLineEdit* line : {address_, exit_}) {
    // Waits for Enter or for the field to be left, since completing at every key would interfere
    // with typing. The text is set only if it differs, as setting it moves the cursor to the end;
    // a real change sends changed again through textChanged.
    connect(line, &QLineEdit::editingFinished, this, [line] {
      const QString completed =
          QString::fromStdString(CompletedWebAddress(line->text().toStdString()));
      if (completed != line->text()) line->setText(completed);
    });
  }
  for (QSpinBox* box : {width_, height_}) {
    connect(box, &QSpinBox::valueChanged, this, &LookSection::changed);
  }
  connect(scrollbars_, &QComboBox::currentIndexChanged, this, &LookSection::changed);
  connect(splash_, &QComboBox::currentIndexChanged, this, [this] {
    // The rows are switched before the signal, so whoever hears changed finds the new rows in
    // place.
    ShowSplashRows();
    emit changed();
  });
  connect(previewButton, &QPushButton::clicked, this, &LookSection::previewWanted);
  // Connected here in the constructor, so the words on the size are up to date before a listener
  // connected later hears the signal.
  connect(this, &LookSection::changed, this, &LookSection::ShowSeenSize);
  // The starting values come from a default PublisherForm, and this also hides the rows its splash
  // kind does not use.
  ReadFrom(PublisherForm{});
}

// Writes every field, the hidden ones too, so that switching the splash kind and back loses
// nothing; form.splash tells which of them count. Members of the form that this section does not
// hold are left as they are.
void LookSection::WriteInto(PublisherForm& form) const {
  for (const PlainLine& plain : plain_) {
    SetPlainText(form, *plain.row, plain.line->text().toStdString());
  }
  form.splash = static_cast<SplashKind>(splash_->currentData().toInt());
  // Completed here as well, because the form may be read while the address is still being typed,
  // before editingFinished has put the whole address in the field.
  form.splashAddress = CompletedWebAddress(address_->text().toStdString());
  form.splashPage = page_->text().toStdString();
  form.splashAssets = assets_->text().toStdString();
  form.splashWidth = width_->value();
  form.splashHeight = height_->value();
  form.scrollbars = scrollbars_->currentText().toStdString();
  form.exitAddress = CompletedWebAddress(exit_->text().toStdString());
}

// Each value that differs from the present one emits the same signals as an edit by hand: changed
// may go out several times, with the form half filled, and the fields' problems become touched.
void LookSection::ReadFrom(const PublisherForm& form) {
  for (const PlainLine& plain : plain_) {
    plain.line->setText(QString::fromStdString(PlainText(form, *plain.row)));
  }
  // A kind that is not in the list is found at -1, which becomes 0, the item "None". The scroll
  // bars fall back to their first choice in the same way.
  splash_->setCurrentIndex(std::max(0, splash_->findData(static_cast<int>(form.splash))));
  address_->setText(QString::fromStdString(form.splashAddress));
  page_->setText(QString::fromStdString(form.splashPage));
  assets_->setText(QString::fromStdString(form.splashAssets));
  width_->setValue(form.splashWidth);
  height_->setValue(form.splashHeight);
  scrollbars_->setCurrentIndex(
      std::max(0, scrollbars_->findText(QString::fromStdString(form.scrollbars))));
  exit_->setText(QString::fromStdString(form.exitAddress));
  // Called outright, since a combo box set to the index it already has emits no signal and the
  // rows might not be brought up to date.
  ShowSplashRows();
  ShowSeenSize();
}

void LookSection::ShowSeenSize() {
  PublisherForm form;
  // Goes through a form of its own, so the size is worked out from the same values a build or
  // preview would be given.
  WriteInto(form);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen, a room of 1920 by 1080 is assumed so that the words can still be made.
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
  const std::optional<SplashPreview> preview = PreviewOf(form, room.width(), room.height());
  // A size the tool refuses says so in its problem instead.
  seenSize_->setText(preview ? QString::fromStdString(SeenSizeWords(*preview)) : QString());
}

void LookSection::ShowProblems(const std::map<Field, std::string>& problems) {
  for (const PlainLine& plain : plain_) plain.problem->ShowFrom(problems);
  // A FieldProblem added to this section must be listed here too, or it will never mark its field.
  for (FieldProblem* problem :
       {addressProblem_, pageProblem_, assetsProblem_, sizeProblem_, exitProblem_}) {
    problem->ShowFrom(problems);
  }
}

std::vector<QWidget*> LookSection::SplashRows(SplashKind kind) const {
  switch (kind) {
    case SplashKind::kNone:
      return {};
    case SplashKind::kAddress:
      return {addressRow_, sizeRow_};
    case SplashKind::kEmbedded:
      return {pageRow_, assetsRow_, sizeRow_};
  }
  // Reached only by a value outside the enumerators, which the cast from the item's data does not
  // rule out; it shows no rows.
  return {};
}

// Only the rows of the splash window asked for are shown.
void LookSection::ShowSplashRows() {
  const auto kind = static_cast<SplashKind>(splash_->currentData().toInt());
  const std::vector<QWidget*> shown = SplashRows(kind);
  for (QWidget* row : {addressRow_, pageRow_, assetsRow_, sizeRow_}) {
    // Hides the label along with its field. The widgets stay in the layout with their contents,
    // ready to be shown again.
    layout_->setRowVisible(row, std::find(shown.begin(), shown.end(), row) != shown.end());
  }
}

// The most height the form could still gain if another splash kind were chosen. With rows 24 high
// and a spacing of 6, "None" gives the larger of 60 for an address and 90 for a carried page, so
// 90; with an address chosen the size row is already there, and the page and assets rows give 60.
int LookSection::HiddenSplashRoom() const {
  const auto now = static_cast<SplashKind>(splash_->currentData().toInt());
  const std::vector<QWidget*> shown = SplashRows(now);
  int most = 0;
  for (const SplashKind kind : {SplashKind::kAddress, SplashKind::kEmbedded}) {
    int room = 0;
    for (QWidget* row : SplashRows(kind)) {
      if (std::find(shown.begin(), shown.end(), row) != shown.end()) continue;
      int height = row->sizeHint().height();
      if (QWidget* label = layout_->labelForField(row)) {
        // A row is as high as the taller of its field and its label.
        height = std::max(height, label->sizeHint().height());
      }
      room += height + layout_->verticalSpacing();
    }
    // The largest and not the sum, because the rows of only one kind are shown at a time.
    most = std::max(most, room);
  }
  return most;
}

}  // namespace zarqenta::publisher
