/*
 * Renders the same small window under plain Fusion and under StartStyle and expects equal
 * pictures, then checks the overflow arrows and the icon engine that puts off reading them. Drawn
 * is the shared path: it builds a fresh window, puts the style on the whole widget tree, shows it
 * and grabs its pixels. The tests own the styles, and a window is destroyed before the style it
 * was drawn with.
 */
#include "platform/qt/start_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "platform/qt/deferred_icon_engine.h"
#include "platform/qt/night_colours.h"

namespace tovikka {
namespace {

// A main window with what the start style draws its own way: a menu bar too narrow for its
// menus (so its overflow arrow shows), a command bar with long edges, a side bar, and group
// boxes with a title, with a check box and with neither.
std::unique_ptr<QMainWindow> MakeWindow(int width) {
  auto window = std::make_unique<QMainWindow>();
  for (const char* title : {"&File", "&View", "&Help", "&Reports", "&Settings", "&Extras"})
    window->menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
  auto* bar = new QToolBar(QStringLiteral("Command bar"), window.get());
  bar->setMovable(false);
  QPixmap picture(16, 16);
  picture.fill(Qt::darkCyan);
  for (int i = 0; i < 3; ++i) bar->addAction(QIcon(picture), QStringLiteral("Tap"));
  window->addToolBar(Qt::TopToolBarArea, bar);
  auto* side = new QToolBar(QStringLiteral("Side bar"), window.get());
  for (int i = 0; i < 6; ++i) side->addAction(QIcon(picture), QStringLiteral("Side"));
  window->addToolBar(Qt::LeftToolBarArea, side);

  auto* form = new QWidget;
  auto* layout = new QVBoxLayout(form);
  layout->addWidget(new QGroupBox(QStringLiteral("Feed")));
  auto* checkable = new QGroupBox(QStringLiteral("Pee"));
  checkable->setCheckable(true);
  layout->addWidget(checkable);
  layout->addWidget(new QGroupBox);
  window->setCentralWidget(form);
  window->resize(width, 260);
  return window;
}

// The style reaches the bars' own buttons too, which were made with the window.
void SetStyleOnTree(QWidget& root, QStyle* style) {
  root.setStyle(style);
  // Setting a style on a widget does not reach its children, so the whole tree is walked. The
  // widgets do not take ownership of the style; it has to outlive them.
  for (QWidget* child : root.findChildren<QWidget*>()) child->setStyle(style);
}

QImage Drawn(QStyle* style, int width) {
  std::unique_ptr<QMainWindow> window = MakeWindow(width);
  SetStyleOnTree(*window, style);
  window->show();
  // Lets the pending layout and show events run, so that the bars have settled which buttons fit
  // before the picture is taken.
  QApplication::processEvents();
  return window->grab().toImage();
}

TEST(StartStyleTest, DrawsTheSamePixelsAsTheFusionStyle) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  // A second Fusion object, because StartStyle owns its base and the first one belongs to the
  // unique_ptr.
  StartStyle start(QStyleFactory::create(QStringLiteral("Fusion")));
  struct Case {
    const char* what;
    int width;
    bool night;
  };
  // At a pixel ratio of 1 a bar 420 pixels wide takes seven tiles of 64, the last cut to 36, so
  // the tile seams are compared too.
  const Case cases[] = {
      {"wide, by day", 420, false},
      {"menu bar overflowing, by day", 150, false},
      {"wide, at night", 420, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyNightColours(c.night);
    const QImage expected = Drawn(fusion.get(), c.width);
    const QImage drawn = Drawn(&start, c.width);
    // Two null images compare equal, so an empty grab would otherwise pass.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(drawn, expected);
  }
  ApplyNightColours(false);
}

TEST(StartStyleTest, OverflowArrowsAreTheBaseStylesIcons) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  StartStyle start(QStyleFactory::create(QStringLiteral("Fusion")));
  QStyleOption rightToLeft;
  rightToLeft.direction = Qt::RightToLeft;
  for (QStyle::StandardPixmap arrow :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    // The null option and the right-to-left one take the two branches by which the kept direction
    // is handed to the base style.
    for (const QStyleOption* option : {static_cast<const QStyleOption*>(nullptr),
                                       static_cast<const QStyleOption*>(&rightToLeft)}) {
      SCOPED_TRACE(static_cast<int>(arrow));
      const QIcon expected = fusion->standardIcon(arrow, option);
      const QIcon icon = start.standardIcon(arrow, option);
      EXPECT_FALSE(icon.isNull());
      for (int side : {16, 32}) {
        EXPECT_EQ(icon.pixmap(side).toImage(), expected.pixmap(side).toImage()) << side;
      }
      EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    }
  }
}

TEST(DeferredIconEngineTest, MakesTheIconOnceAtItsFirstUse) {
  int made = 0;
  QPixmap picture(8, 8);
  picture.fill(Qt::red);
  auto* engine = new DeferredIconEngine([&made, picture] {
    ++made;
    return QIcon(picture);
  });
  const QIcon icon(engine);
  // Copies of a QIcon share one engine, so painting the copy below also counts as the first use
  // for the original.
  const QIcon copy = icon;
  // Made, copied and asked whether it is empty, as a bar's button does with it: not yet read.
  EXPECT_FALSE(icon.isNull());
  EXPECT_FALSE(engine->made());
  EXPECT_EQ(made, 0);

  QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  copy.paint(&painter, QRect(0, 0, 8, 8));
  painter.end();
  EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::red));
  EXPECT_EQ(icon.pixmap(8).toImage(), picture.toImage());
  EXPECT_EQ(icon.actualSize(QSize(8, 8)), QSize(8, 8));
  // Painting, pixmap and actualSize all needed the icon, yet the function that makes it ran once.
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace tovikka
