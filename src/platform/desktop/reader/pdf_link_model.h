#pragma once

// QtPdf 6.4's model of a page's links: libQt6Pdf exports the class, but its header is not
// installed. This declares the part the PDF view uses, as the library defines it. The library's
// object is larger than its base class (it holds a pointer to its private part): the room
// declared here is more than it takes, so that an object made from this declaration, on the
// stack or the heap, holds the library's whole object. The roles a row answers to are LinkRole
// below.

#include <QAbstractListModel>

QT_BEGIN_NAMESPACE

class QPdfDocument;

class Q_DECL_IMPORT QPdfLinkModel : public QAbstractListModel {
 public:
  explicit QPdfLinkModel(QObject* parent = nullptr);
  ~QPdfLinkModel() override;

  void setDocument(QPdfDocument* document);
  void setPage(int page);

  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  void* libraryMembers_[8];  // the library's own, written by its constructor
};

QT_END_NAMESPACE

namespace zarqenta::desktop {

// The roles of QPdfLinkModel's rows in QtPdf 6.4.
enum class LinkRole : int {
  Rectangle = Qt::UserRole + 1,  // QRectF, in points from the page's top left corner
  Url = Qt::UserRole + 2,        // QUrl; empty for a link within the document
  Page = Qt::UserRole + 3,       // int; -1 for a link out of the document
  Location = Qt::UserRole + 4,   // QPointF on that page, in points
};

}  // namespace zarqenta::desktop
