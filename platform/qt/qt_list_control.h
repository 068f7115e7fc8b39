// ListControl over a QListWidget: one column of rows with 16 x 16 icons, single selection, rows
// kept in the order they were inserted.
#pragma once

#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QPixmap>

#include "platform/list_control.h"

namespace tovikka {

// The icon resource `iconId` shrunk to `size`; a null pixmap when the id is unknown.
QPixmap SmallIconPixmap(int iconId, QSize size);

class QtListControl : public ListControl {
 public:
  // Sets the widget up as the list control shows: list mode, single selection, no sorting.
  explicit QtListControl(QListWidget& widget);

  void DeleteAllItems() override;
  int GetItemCount() const override;
  int InsertItem(int index, const std::string& text, int image) override;
  int GetNextSelectedItem() const override;
  void SetSmallImageList(std::shared_ptr<const ImageList> images) override;

  QListWidget& widget() const { return widget_; }

 private:
  QIcon IconAt(int image) const;

  QListWidget& widget_;
  std::shared_ptr<const ImageList> images_;
  QList<QIcon> icons_;
};

}  // namespace tovikka
