// The window program's style: the platform's own style, unchanged to the eye. Reading a picture
// by its file name asks every image-format plugin whether it reads it, which loads them all, so
// this style reads no picture that way while the main window is made and first shown: the
// overflow arrows of the menu bar and the command bar are read when they are first drawn (they
// show only when a bar is too short for its entries), and a group box of the Fusion style gets
// its frame drawn here where and as Fusion draws it, from Fusion's own picture read by Qt's
// built-in PNG reader, named as such.
//
// Qt's raster engine also hands a fill of many one-pixel pieces (a line longer than about a
// hundred pixels) to the global thread pool, starting threads for it; starting them takes far
// longer than such a fill, and they are joined again when the program ends. The command bar's
// background, whose edges are such lines, is therefore drawn in tiles, each drawn whole by the
// platform's style under its own clip, which gives the same pixels.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <optional>

namespace tovikka {

class StartStyle : public QProxyStyle {
 public:
  // Takes ownership of `base`.
  explicit StartStyle(QStyle* base);

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  // The Fusion style's group box frame, read at its first use; a null pixmap when unreadable.
  const QPixmap& GroupBoxFrame() const;

  mutable std::optional<QPixmap> groupBoxFrame_;
};

// Makes a StartStyle around the style the application would use (the platform's, or the one
// asked for with -style or QT_STYLE_OVERRIDE) and sets it as the application's style. A
// QApplication must exist.
void InstallStartStyle();

}  // namespace tovikka
