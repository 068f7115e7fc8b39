/*
 * Builds one template with all control kinds on a bare host and checks the resulting widgets:
 * place, type, text, radio groups and clicks. Build returns host, window and a log of clicked ids
 * together, and Expected works out rectangles from the font without using the code under test. The
 * remaining tests drive QtListControl on a plain QListWidget and check the rounding of
 * MulDivRound, on which no window is needed.
 */
#include "platform/qt/template_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <vector>

#include "res/resource_ids.h"

namespace tovikka {
namespace {

// The position and size are in dialog units, not pixels; Expected converts them.
ControlTemplate Make(int id, ControlKind kind, std::string text, int x, int y, int w, int h,
                     bool multiLine = false) {
  ControlTemplate control;
  control.id = id;
  control.kind = kind;
  control.text = std::move(text);
  control.x = x;
  control.y = y;
  control.width = w;
  control.height = h;
  control.multiLine = multiLine;
  return control;
}

// One control of every kind, two radio groups split by a static text.
DialogTemplate EveryKind(std::string fontName, int fontSize) {
  // The 137 by 153 here is repeated in the client size check below, so the two have to change
  // together.
  DialogTemplate t{900, "Every kind", 137, 153, std::move(fontName), fontSize, true, {}};
  t.controls = {
      Make(IDOK, ControlKind::kDefaultPushButton, "OK", 5, 10, 64, 19),
      Make(1101, ControlKind::kPushButton, "Tap to Indicate END of Feed ", 70, 10, 64, 19, true),
      Make(1102, ControlKind::kPushButton, "Plain", 5, 61, 129, 19),
      Make(IDC_STATIC, ControlKind::kStaticText, "Time from the start of last Feed:", 4, 30, 109,
           8),
      Make(1103, ControlKind::kStaticText, "", 114, 30, 19, 8),
      Make(1110, ControlKind::kRadioButton, "Both", 4, 82, 54, 9),
      Make(1111, ControlKind::kRadioButton, "Right", 4, 92, 54, 9),
      Make(1112, ControlKind::kRadioButton, "Left", 4, 102, 54, 9),
      Make(IDC_STATIC, ControlKind::kStaticText, "between", 70, 82, 30, 8),
      Make(1120, ControlKind::kRadioButton, "Yes", 70, 92, 30, 9),
      Make(1121, ControlKind::kRadioButton, "No", 70, 102, 30, 9),
      Make(1130, ControlKind::kListView, "", 0, 112, 137, 30),
      Make(IDC_STATIC, ControlKind::kGroupBox, "Feed", 1, 0, 136, 50),
      Make(IDC_STATIC, ControlKind::kIcon, "", 110, 130, 20, 20),
  };
  // Relies on the icon being the last control in the list; one added after it would receive the
  // icon id instead.
  t.controls.back().iconId = IDR_MAINFRAME;
  return t;
}

// The rectangle a control should have, worked out here from the font on its own terms.
QRect Expected(const ControlTemplate& c, const QFont& font) {
  const QFontMetrics metrics(font);
  const int sum = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average letter width, rounded in whole numbers: the sum over 52 letters is divided by 26,
  // then one is added before halving. A sum of 364 gives 14, 15 and then 7; a sum of 390 gives 15,
  // 16 and then 8, the average of 7.5 rounded up.
  const double x = (sum / 26 + 1) / 2;
  const double y = metrics.height();
  // Rounds halves up, which for the template's values, none of them negative, is the same as
  // rounding away from zero.
  auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
  // A horizontal unit is a quarter of the letter width and a vertical one an eighth of the font
  // height. With 7 and 16, a button of 64 by 19 units becomes 112 by 38 pixels.
  return QRect(round(c.x * x / 4), round(c.y * y / 8), round(c.width * x / 4),
               round(c.height * y / 8));
}

// Members are destroyed in reverse order, so the window goes before the click log and the host it
// refers to.
struct Built {
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  std::vector<int> clicks;
  std::unique_ptr<TemplateWindow> window;
};

std::unique_ptr<Built> Build(const DialogTemplate& t) {
  auto built = std::make_unique<Built>();
  // The handler keeps this address, which stays good after the return because the unique_ptr moves
  // and the object does not.
  Built* raw = built.get();
  built->window = std::make_unique<TemplateWindow>(*built->host, t,
                                                   [raw](int id) { raw->clicks.push_back(id); });
  built->host->resize(built->window->clientSize());
  return built;
}

TEST(TemplateWindowTest, EveryControlIsARealWidgetAtItsRectangleInTheTemplateFont) {
  struct FontCase {
    std::string name;
    int size;
  };
  // Two sizes give two sets of units, so a rectangle that ignored the font would fail in at least
  // one round.
  for (const FontCase& fontCase : {FontCase{"System", 8}, FontCase{"Verdana", 22}}) {
    SCOPED_TRACE(fontCase.name);
    const DialogTemplate t = EveryKind(fontCase.name, fontCase.size);
    auto built = Build(t);
    const QFont font = built->host->font();
    EXPECT_EQ(font.pointSize(), fontCase.size);
    // The family is compared for "System" alone, which stands for the application's font; whether
    // the other one is installed does not matter, since the rectangles are worked out from the
    // font the host really has.
    if (fontCase.name == "System") {
      EXPECT_EQ(font.family(), QApplication::font().family());
    }
    // The dialog's own size is converted as if it were a control at the origin.
    EXPECT_EQ(built->window->clientSize(),
              QSize(Expected(Make(0, ControlKind::kStaticText, "", 0, 0, 137, 153), font).size()));

    for (std::size_t i = 0; i < t.controls.size(); ++i) {
      const ControlTemplate& c = t.controls[i];
      SCOPED_TRACE(testing::Message() << "control " << i << " \"" << c.text << "\"");
      // Looked up by index because the static texts, the box and the icon share one id.
      QWidget* widget = FindControlAt(*built->host, static_cast<int>(i));
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->geometry(), Expected(c, font));
      EXPECT_EQ(widget->accessibleName().toStdString(), c.text);
      EXPECT_EQ(widget->property(kControlIdProperty).toInt(), c.id);
      switch (c.kind) {
        case ControlKind::kPushButton:
        case ControlKind::kDefaultPushButton: {
          auto* button = qobject_cast<QPushButton*>(widget);
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(button->isDefault(), c.kind == ControlKind::kDefaultPushButton);
          if (c.multiLine) {
            // The text of a multi-line button sits in a label inside it, so finding that label
            // shows which of the two button classes was built.
            auto* label = button->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->wordWrap());
          }
          break;
        }
        case ControlKind::kStaticText:
          ASSERT_NE(qobject_cast<QLabel*>(widget), nullptr);
          EXPECT_TRUE(qobject_cast<QLabel*>(widget)->wordWrap());
          break;
        case ControlKind::kGroupBox:
          ASSERT_NE(qobject_cast<QGroupBox*>(widget), nullptr);
          break;
        case ControlKind::kRadioButton:
          ASSERT_NE(qobject_cast<QRadioButton*>(widget), nullptr);
          break;
        case ControlKind::kListView: {
          auto* list = qobject_cast<QListWidget*>(widget);
          ASSERT_NE(list, nullptr);
          EXPECT_EQ(list->viewMode(), QListView::ListMode);
          EXPECT_EQ(list->iconSize(), QSize(16, 16));
          EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
          EXPECT_FALSE(list->isSortingEnabled());
          EXPECT_NE(built->window->List(c.id), nullptr);
          break;
        }
        case ControlKind::kIcon: {
          auto* label = qobject_cast<QLabel*>(widget);
          ASSERT_NE(label, nullptr);
          EXPECT_FALSE(label->pixmap().isNull());
          break;
        }
      }
    }
    // 1102 is a push button, so it has no list.
    EXPECT_EQ(built->window->List(1102), nullptr);
  }
}

TEST(TemplateWindowTest, RadioGroupsExchangeTheIndexOfTheirCheckedButton) {
  auto built = Build(EveryKind("System", 8));
  TemplateWindow& window = *built->window;
  // The template checks no button, and building the groups must not check one either.
  EXPECT_EQ(window.CheckedRadio(1110), -1);
  EXPECT_EQ(window.CheckedRadio(1120), -1);

  // Index 2 counts within the group: 1110, 1111 and then 1112. The static text "between" ends that
  // run, so 1120 starts a second group with its own index 0.
  window.CheckRadio(1110, 2);
  window.CheckRadio(1120, 0);
  EXPECT_EQ(window.CheckedRadio(1110), 2);
  EXPECT_EQ(window.CheckedRadio(1120), 0);
  EXPECT_TRUE(qobject_cast<QRadioButton*>(FindControl(*built->host, 1112))->isChecked());

  // A user's click moves the check within its own group only.
  qobject_cast<QRadioButton*>(FindControl(*built->host, 1111))->click();
  EXPECT_EQ(window.CheckedRadio(1110), 1);
  EXPECT_EQ(window.CheckedRadio(1120), 0);

  // An index outside the group leaves none checked; a button that does not start a group names
  // no group.
  window.CheckRadio(1110, 3);
  // The group has indexes 0 to 2, so 3 is the first one outside it and clears the check left on 1.
  EXPECT_EQ(window.CheckedRadio(1110), -1);
  window.CheckRadio(1111, 0);
  // 1111 is the second button of its group, so the call above did nothing, and the real group
  // still has none checked.
  EXPECT_EQ(window.CheckedRadio(1111), -1);
  EXPECT_EQ(window.CheckedRadio(1110), -1);
}

TEST(TemplateWindowTest, TextsGoIntoTheControlsAndComeBack) {
  auto built = Build(EveryKind("System", 8));
  TemplateWindow& window = *built->window;
  // The ids cover the default button, the wrapping one, a plain one, a static text that starts
  // empty and a radio button, so each way of storing a text is used except the box title.
  for (int id : {IDOK, 1101, 1102, 1103, 1110}) {
    const std::string text = "4:05 after " + std::to_string(id);
    window.SetControlText(id, text);
    EXPECT_EQ(window.ControlText(id), text) << id;
    EXPECT_EQ(FindControl(*built->host, id)->accessibleName().toStdString(), text) << id;
  }
  EXPECT_EQ(window.ControlText(4242), "");
  window.SetControlText(4242, "nowhere");  // no such control: nothing happens
}

TEST(TemplateWindowTest, AClickOnAButtonInsideAGroupBoxReachesTheButton) {
  auto built = Build(EveryKind("System", 8));
  built->host->show();
  // The click is aimed by position, so the window has to be laid out and on the screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(built->host.get()));
  for (int id : {IDOK, 1101}) {
    QWidget* button = FindControl(*built->host, id);
    // Click through the host, where the group box's frame overlaps the button.
    const QPoint centre = button->geometry().center();
    // childAt passes over widgets that let the mouse through. The frame and the label of the
    // wrapping button both do, so the button itself should be hit.
    QWidget* hit = built->host->childAt(centre);
    ASSERT_NE(hit, nullptr);
    // The click position is given relative to the widget that was hit, hence the mapping from host
    // coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(built->host.get(), centre));
  }
  // One entry for each click, in order: a click that reached a button twice, or not at all, would
  // show here.
  EXPECT_EQ(built->clicks, (std::vector<int>{IDOK, 1101}));
}

TEST(QtListControlTest, RowsKeepTheirInsertionOrderAndTheSelection) {
  QListWidget widget;
  QtListControl list(widget);
  EXPECT_EQ(list.GetNextSelectedItem(), -1);
  // Each call returns the row actually used. The rows go from b to a b, then a b d, where 99 is
  // brought down to 2, and last a b c d as c pushes d along.
  EXPECT_EQ(list.InsertItem(0, "b", 0), 0);
  EXPECT_EQ(list.InsertItem(0, "a", 0), 0);
  EXPECT_EQ(list.InsertItem(99, "d", 0), 2);  // past the end: appended
  EXPECT_EQ(list.InsertItem(2, "c", 0), 2);
  ASSERT_EQ(list.GetItemCount(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(widget.item(row)->text().toStdString(), std::string(1, static_cast<char>('a' + row)));
  }
  widget.setCurrentRow(2);
  EXPECT_EQ(list.GetNextSelectedItem(), 2);
  // Emptying the list also has to drop the selection made on row 2.
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetNextSelectedItem(), -1);
}

TEST(QtListControlTest, RowsShowTheirImageFromTheSmallImageList) {
  QListWidget widget;
  QtListControl list(widget);
  // Inserted while there is no image list yet; its icon has to appear once the list is set.
  list.InsertItem(0, "before the images", 0);
  auto images = std::make_shared<ImageList>();
  images->iconIds = {IDI_FEED, IDI_PEE};
  list.SetSmallImageList(images);
  list.InsertItem(1, "pee", 1);
  // The image list holds indexes 0 and 1, so 5 gives a row without an icon, not a failure.
  list.InsertItem(2, "no such image", 5);
  EXPECT_FALSE(widget.item(0)->icon().isNull());
  const QPixmap pee = widget.item(1)->icon().pixmap(QSize(16, 16));
  EXPECT_EQ(pee.size(), QSize(16, 16));
  EXPECT_TRUE(widget.item(2)->icon().isNull());
}

TEST(DialogUnitsTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int value, numerator, denominator, expected;
  };
  // The negative row tells rounding away from zero from rounding up, which would give -12. In the
  // last row the product is 8000000000, beyond 32 bits, though the result fits, so the
  // multiplication has to be done in a wider type.
  const Case cases[] = {
      {137, 6, 4, 206},  // 205.5
      {10, 5, 4, 13},    // 12.5
      {9, 13, 8, 15},    // 14.625
      {3, 13, 8, 5},     // 4.875
      {-10, 5, 4, -13},  // -12.5
      {0, 7, 4, 0},
      {5, 5, 0, 0},  // no division by zero
      {2000000000, 4, 8, 1000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDivRound(c.value, c.numerator, c.denominator), c.expected)
        << c.value << "*" << c.numerator << "/" << c.denominator;
  }
}

}  // namespace
}  // namespace tovikka
