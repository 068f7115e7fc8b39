#include "platform/qt/start_style.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cstring>

#include "platform/qt/deferred_icon_engine.h"

namespace tovikka {
namespace {

// The Fusion style's own frame picture of a group box, and the room it keeps above the title.
constexpr const char* kFusionGroupBoxFrame =
    ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
constexpr int kFusionGroupBoxTopMargin = 3;

// The side of a tile of the command bar's background, in device pixels: its lines stay well below
// the length the raster engine splits among threads.
constexpr int kBarTileDevicePixels = 64;

bool IsFusion(const QStyle* style) {
  return style != nullptr && std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0;
}

}  // namespace

StartStyle::StartStyle(QStyle* base) : QProxyStyle(base) {}

QIcon StartStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                               const QWidget* widget) const {
  // Every menu bar and tool bar makes its overflow button at once, though it shows only when the
  // bar is too short for its entries. The option and the widget may be gone by the time the icon
  // is drawn; the arrows depend only on the layout direction, which the option carries.
  if (standardIcon == SP_ToolBarHorizontalExtensionButton ||
      standardIcon == SP_ToolBarVerticalExtensionButton) {
    QStyleOption kept;
    if (option != nullptr) kept.direction = option->direction;
    const bool hasOption = option != nullptr;
    QPointer<QStyle> base(baseStyle());
    return QIcon(new DeferredIconEngine([base, standardIcon, kept, hasOption] {
      return base ? base->standardIcon(standardIcon, hasOption ? &kept : nullptr, nullptr)
                  : QIcon();
    }));
  }
  return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void StartStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  const QRect rect = option != nullptr ? option->rect : QRect();
  const qreal ratio = painter != nullptr && painter->device() != nullptr
                          ? std::max<qreal>(painter->device()->devicePixelRatio(), 1)
                          : 1;
  const int tile = std::max(1, static_cast<int>(kBarTileDevicePixels / ratio));
  if (element != CE_ToolBar || painter == nullptr ||
      (rect.width() <= tile && rect.height() <= tile)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  for (int y = rect.top(); y <= rect.bottom(); y += tile) {
    for (int x = rect.left(); x <= rect.right(); x += tile) {
      painter->save();
      painter->setClipRect(QRect(x, y, tile, tile) & rect, Qt::IntersectClip);
      QProxyStyle::drawControl(element, option, painter, widget);
      painter->restore();
    }
  }
}

void StartStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  // The frame of a box with a title (or a check box) stands below the title's line, as Fusion
  // draws it; a box without either is left to Fusion itself.
  const auto* box = qobject_cast<const QGroupBox*>(widget);
  if (element == PE_FrameGroupBox && IsFusion(baseStyle()) && box != nullptr &&
      (!box->title().isEmpty() || box->isCheckable()) && !GroupBoxFrame().isNull()) {
    const int topMargin = std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                   option->fontMetrics.height()) +
                          kFusionGroupBoxTopMargin;
    qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), QMargins(6, 6, 6, 6),
                      GroupBoxFrame());
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

const QPixmap& StartStyle::GroupBoxFrame() const {
  if (!groupBoxFrame_) {
    QImageReader reader(QString::fromLatin1(kFusionGroupBoxFrame), "png");
    reader.setAutoDetectImageFormat(false);
    groupBoxFrame_ = QPixmap::fromImage(reader.read());
  }
  return *groupBoxFrame_;
}

void InstallStartStyle() {
  QStyle* base = QStyleFactory::create(QApplication::style()->name());
  if (base == nullptr) return;
  QApplication::setStyle(new StartStyle(base));
}

}  // namespace tovikka
