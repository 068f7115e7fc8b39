#include "platform/qt/qt_list_control.h"

#include "res/resources.h"

namespace tovikka {
namespace {

// The row's image index, kept so that a new image list can be applied to existing rows.
constexpr int kImageRole = Qt::UserRole + 1;

}  // namespace

QPixmap SmallIconPixmap(int iconId, QSize size) {
  const char* const* xpm = IconXpm(iconId);
  if (xpm == nullptr) return QPixmap();
  const QPixmap picture(xpm);
  if (picture.isNull()) return picture;
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QtListControl::QtListControl(QListWidget& widget) : widget_(widget) {
  widget_.setViewMode(QListView::ListMode);
  widget_.setIconSize(QSize(16, 16));
  widget_.setSelectionMode(QAbstractItemView::SingleSelection);
  widget_.setSortingEnabled(false);
  // Rows are whole sentences: they wrap inside the narrow window instead of running off its
  // right edge, so a parent reads each entry without scrolling sideways.
  widget_.setWordWrap(true);
  widget_.setTextElideMode(Qt::ElideNone);
  widget_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  widget_.setResizeMode(QListView::Adjust);
}

void QtListControl::DeleteAllItems() { widget_.clear(); }

int QtListControl::GetItemCount() const { return widget_.count(); }

int QtListControl::InsertItem(int index, const std::string& text, int image) {
  if (index < 0 || index > widget_.count()) index = widget_.count();
  auto* item = new QListWidgetItem(QString::fromStdString(text));
  item->setData(kImageRole, image);
  item->setIcon(IconAt(image));
  widget_.insertItem(index, item);
  return index;
}

int QtListControl::GetNextSelectedItem() const {
  for (int row = 0; row < widget_.count(); ++row) {
    if (widget_.item(row)->isSelected()) return row;
  }
  return -1;
}

void QtListControl::SetSmallImageList(std::shared_ptr<const ImageList> images) {
  images_ = std::move(images);
  icons_.clear();
  QSize size(16, 16);
  if (images_) {
    size = QSize(images_->width, images_->height);
    widget_.setIconSize(size);
    for (int iconId : images_->iconIds) icons_.append(QIcon(SmallIconPixmap(iconId, size)));
  }
  for (int row = 0; row < widget_.count(); ++row) {
    QListWidgetItem* item = widget_.item(row);
    item->setIcon(IconAt(item->data(kImageRole).toInt()));
  }
}

QIcon QtListControl::IconAt(int image) const {
  if (image < 0 || image >= icons_.size()) return QIcon();
  return icons_.at(image);
}

}  // namespace tovikka
