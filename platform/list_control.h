// A list control in small-icon mode, single selection, no sorting.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tovikka {

// An image list of 16 x 16 images with a mask; each image is an icon resource id, shrunk from
// its 32 x 32 picture when shown.
struct ImageList {
  int width = 16;
  int height = 16;
  std::vector<int> iconIds;
};

class ListControl {
 public:
  virtual ~ListControl() = default;
  virtual void DeleteAllItems() = 0;
  virtual int GetItemCount() const = 0;
  // Inserts an item at `index` with its text and small-image index; returns its index.
  virtual int InsertItem(int index, const std::string& text, int image) = 0;
  // The first selected item, searching from before the first item; -1 when none is selected.
  virtual int GetNextSelectedItem() const = 0;
  // The list keeps the image list until another replaces it.
  virtual void SetSmallImageList(std::shared_ptr<const ImageList> images) = 0;
};

}  // namespace tovikka
