/*
 * Compares the program's resource data with literal tables of what it must hold: dialog frames and
 * controls, the menu, the toolbar, accelerators, strings and XPM pictures. The tests fetch data
 * through the lookup functions and compare it field by field or as whole ordered lists. Three
 * helpers make nested or encoded data comparable: FindControl picks a control out of a template,
 * Flatten turns the menu tree into lines of text, and ExpectXpm parses a picture. The tests share
 * no state, so their order does not matter. An intended change to a resource needs the same change
 * in the expected table here.
 */
#include "res/resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace tovikka {
namespace {

// The expected frame of one dialog template. Position is not part of it, and the controls are
// represented by their number alone; ControlCase describes single controls.
struct TemplateCase {
  int id;
  const char* caption;
  int width;
  int height;
  const char* font;
  int fontSize;
  bool systemMenu;
  // Must be updated when a control is added or removed, static texts and group boxes included.
  // Zero is a valid expectation: the calendar and graph templates have no controls, so the bounds
  // checks below do not run for them.
  std::size_t controls;
};

TEST(DialogTemplatesTest, EveryTemplateHasItsFrame) {
  const TemplateCase cases[] = {
      {IDD_TOVIKKA_FORM, "", 137, 153, "System", 8, false, 19},
      {IDD_BREAST, "Indicate the Breast", 59, 61, "Verdana", 22, true, 5},
      {IDD_CLEAR_ALL, "Dialog", 59, 61, "Verdana", 22, true, 3},
      {IDD_DIRECTIONS, "Directions", 137, 151, "System", 8, true, 6},
      {IDD_ABOUTBOX, "About Tovikka", 137, 151, "System", 8, true, 7},
      {IDD_HISTORY, "History", 137, 153, "System", 8, true, 4},
      {IDD_CALENDAR, "Calendar", 137, 154, "System", 8, true, 0},
      {IDD_GRAPH, "Graph", 137, 154, "System", 8, true, 0},
      {IDD_KEYBOARD_SHORTCUTS, "Keyboard Shortcuts", 137, 151, "System", 8, true, 6},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.id);
    const DialogTemplate* t = FindDialogTemplate(c.id);
    // Fatal, because the lines below dereference t. A missing template therefore ends the whole
    // test, and the cases after it are not reached.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, c.id);
    EXPECT_EQ(t->caption, c.caption);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(t->fontName, c.font);
    EXPECT_EQ(t->fontSize, c.fontSize);
    EXPECT_EQ(t->systemMenu, c.systemMenu);
    EXPECT_EQ(t->controls.size(), c.controls);
    // Every control lies inside its dialog, so no widget is cut off by the window's edge.
    for (const ControlTemplate& control : t->controls) {
      SCOPED_TRACE(control.text);
      EXPECT_GE(control.x, 0);
      EXPECT_GE(control.y, 0);
      EXPECT_GT(control.width, 0);
      EXPECT_GT(control.height, 0);
      // Touching the edge is allowed. The Close button of the history dialog starts at x 104 and
      // is 33 wide, so it ends at 137, exactly the dialog's width; a width of 34 would fail.
      EXPECT_LE(control.x + control.width, t->width);
      EXPECT_LE(control.y + control.height, t->height);
    }
  }
  // 134 lies in a gap of the dialog ids, between IDD_HISTORY (133) and IDD_CLEAR_ALL (135), and
  // stands for the unknown ids that must give nullptr.
  EXPECT_EQ(FindDialogTemplate(134), nullptr);
}

// Returns the first control of the template with this id, or nullptr when the template or the
// control is missing. The pointer refers into the template's own list, so nothing is to be freed.
const ControlTemplate* FindControl(int templateId, int id, const std::string& text) {
  const DialogTemplate* t = FindDialogTemplate(templateId);
  if (t == nullptr) return nullptr;
  for (const ControlTemplate& control : t->controls) {
    // Many labels share IDC_STATIC, so for that id the text has to match too. For other ids the
    // text is ignored here, which lets the caller report a wrong text as a difference instead of a
    // missing control.
    if (control.id == id && (id != IDC_STATIC || control.text == text)) return &control;
  }
  return nullptr;
}

// One expected control. The template id is part of the key because control ids repeat between
// dialogs: 1008 is both IDC_END_FEED on the form and IDC_RIGHT_BREAST in the breast dialog.
struct ControlCase {
  int templateId;
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
};

// The controls whose ids, texts or places other code or the user relies on.
TEST(DialogTemplatesTest, ControlsCarryTheirIdsTextsAndPlaces) {
  using K = ControlKind;
  // Texts are compared exactly, including the trailing space after "END of Feed". Interval and
  // count fields start with empty text in the template.
  const ControlCase cases[] = {
      {IDD_TOVIKKA_FORM, IDC_START_FEED, K::kDefaultPushButton, "Tap to Indicate START of Feed", 5,
       10, 64, 19},
      {IDD_TOVIKKA_FORM, IDC_END_FEED, K::kPushButton, "Tap to Indicate END of Feed ", 70, 10, 64,
       19},
      {IDD_TOVIKKA_FORM, IDC_PEE, K::kPushButton, "Tap When Your Dazidor Pees", 5, 61, 129, 19},
      {IDD_TOVIKKA_FORM, IDC_POOP, K::kPushButton, "Tap When Your Dazidor Poops", 5, 112, 129, 19},
      {IDD_TOVIKKA_FORM, IDC_STATIC, K::kStaticText, "Number of Feeds in last 24 hours: 3", 4, 39,
       109, 8},
      {IDD_TOVIKKA_FORM, IDC_FEED_INTERVAL, K::kStaticText, "", 114, 30, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_FEED_COUNT, K::kStaticText, "", 114, 39, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_PEE_INTERVAL, K::kStaticText, "", 114, 81, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_PEE_COUNT, K::kStaticText, "", 114, 90, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_POOP_INTERVAL, K::kStaticText, "", 114, 132, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_POOP_COUNT, K::kStaticText, "", 114, 141, 19, 8},
      {IDD_TOVIKKA_FORM, IDC_STATIC, K::kGroupBox, "Poop", 1, 102, 136, 50},
      {IDD_BREAST, IDC_BOTH_BREASTS, K::kRadioButton, "Both Breasts", 4, 19, 54, 9},
      {IDD_BREAST, IDC_RIGHT_BREAST, K::kRadioButton, "Right Breast", 4, 29, 54, 9},
      {IDD_BREAST, IDC_LEFT_BREAST, K::kRadioButton, "Left Breast", 4, 39, 54, 9},
      {IDD_BREAST, IDOK, K::kDefaultPushButton, "OK", 1, 50, 57, 11},
      {IDD_CLEAR_ALL, IDOK, K::kDefaultPushButton, "Yes. Delete All Data", 1, 32, 29, 29},
      {IDD_CLEAR_ALL, IDCANCEL, K::kPushButton, "No. Do NOT Delete", 31, 32, 28, 29},
      {IDD_DIRECTIONS, IDOK, K::kDefaultPushButton, "Close", 1, 132, 136, 19},
      {IDD_DIRECTIONS, IDC_STATIC, K::kStaticText,
       "3. To delete the last entry: tap File > Undo Last Entry.", 5, 84, 126, 16},
      {IDD_ABOUTBOX, IDC_STATIC, K::kStaticText, "Version 2.1", 50, 22, 59, 8},
      {IDD_HISTORY, IDOK, K::kDefaultPushButton, "Close", 104, 139, 33, 14},
      {IDD_HISTORY, IDC_DELETE, K::kPushButton, "Delete", 1, 139, 33, 14},
      {IDD_HISTORY, IDC_SAVE_TEXT, K::kPushButton, "Save into Text File", 35, 139, 68, 14},
      {IDD_HISTORY, IDC_ENTRY_LIST, K::kListView, "", 0, 0, 137, 138},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.templateId) + " " + std::to_string(c.id) + " " + c.text);
    const ControlTemplate* control = FindControl(c.templateId, c.id, c.text);
    // For an IDC_STATIC row this also fails when just the text differs, since FindControl then
    // finds no match.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, c.kind);
    EXPECT_EQ(control->text, c.text);
    EXPECT_EQ(control->x, c.x);
    EXPECT_EQ(control->y, c.y);
    EXPECT_EQ(control->width, c.width);
    EXPECT_EQ(control->height, c.height);
  }
}

// The radio buttons of the breast dialog are one group in index order: both, right, left.
TEST(DialogTemplatesTest, BreastRadiosAreOneGroupInCodeOrder) {
  const DialogTemplate* t = FindDialogTemplate(IDD_BREAST);
  ASSERT_NE(t, nullptr);
  std::vector<int> radios;
  for (std::size_t i = 0; i < t->controls.size(); ++i) {
    if (t->controls[i].kind == ControlKind::kRadioButton) {
      if (!radios.empty()) {
        // Having a radio button already means i is at least 1, so i - 1 is a valid index. The
        // check demands that the buttons stand directly one after another; a label between two of
        // them would fail.
        EXPECT_EQ(t->controls[i - 1].kind, ControlKind::kRadioButton);
      }
      radios.push_back(t->controls[i].id);
    }
  }
  // The position in this list is the button's index, so the order matters and not the id values:
  // 1007, 1008, 1017 give indexes 0, 1 and 2.
  EXPECT_EQ(radios, (std::vector<int>{IDC_BOTH_BREASTS, IDC_RIGHT_BREAST, IDC_LEFT_BREAST}));
}

TEST(DialogTemplatesTest, AboutBoxShowsTheApplicationIconAndNamesNoOtherMaker) {
  const DialogTemplate* t = FindDialogTemplate(IDD_ABOUTBOX);
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(t->controls.empty());
  // The icon has to be the first control in the template; front() needs the check for an empty
  // list above.
  const ControlTemplate& icon = t->controls.front();
  EXPECT_EQ(icon.kind, ControlKind::kIcon);
  EXPECT_EQ(icon.iconId, IDR_MAINFRAME);
  EXPECT_EQ(icon.x, 11);
  EXPECT_EQ(icon.y, 13);
  EXPECT_EQ(icon.width, 20);
  EXPECT_EQ(icon.height, 20);
  // Web and e-mail addresses point at the project's own example domain.
  for (const ControlTemplate& control : t->controls) {
    // A text counts as an address when it contains "@" or "://". Other texts pass without a check.
    const bool address = control.text.find('@') != std::string::npos ||
                         control.text.find("://") != std::string::npos;
    if (address) {
      EXPECT_NE(control.text.find("tovikka.example"), std::string::npos) << control.text;
    }
  }
}

// The menu as a flat list: "File/Undo Last Entry=32773", "File/-" for separators.
void Flatten(const std::vector<MenuItem>& items, const std::string& prefix,
             std::vector<std::string>& out) {
  // Walks depth first, so the output keeps the order on screen. A popup adds no line of its own
  // and shows up just in the prefix of its entries: the popup "Graph Time Between Feeds" inside
  // "View" yields "View/Graph Time Between Feeds/Over Last 1 Day=32805". An empty popup would
  // leave no trace.
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::kSeparator:
        out.push_back(prefix + "-");
        break;
      case MenuItem::Kind::kCommand:
        out.push_back(prefix + item.text + "=" + std::to_string(item.id));
        break;
      case MenuItem::Kind::kPopup:
        Flatten(item.items, prefix + item.text + "/", out);
        break;
    }
  }
}

TEST(MainMenuTest, HoldsEveryCommandInOrder) {
  const MenuResource& menu = MainMenu();
  EXPECT_EQ(menu.id, IDR_MAINFRAME);
  ASSERT_EQ(menu.popups.size(), 2u);
  EXPECT_EQ(menu.popups[0].text, "File");
  EXPECT_EQ(menu.popups[1].text, "View");
  std::vector<std::string> flat;
  Flatten(menu.popups, "", flat);
  // The ids are written as numbers on purpose of comparison: renumbering a constant in
  // resource_ids.h fails here even though menu and constant still agree.
  const std::vector<std::string> expected = {
      "File/Undo Last Entry=32773",
      "File/-",
      "File/Clear All Historic Data...=32778",
      "File/-",
      "File/Directions...=32771",
      "File/-",
      "File/About...=57664",
      "File/-",
      "File/Save Report as PDF...=32840",
      "File/Exit=57665",
      "View/Feed History...=32775",
      "View/Pee History...=32789",
      "View/Poop History...=32790",
      "View/-",
      "View/Graph Time Between Feeds/Over Last 1 Day=32805",
      "View/Graph Time Between Feeds/Over Last 2 Days=32800",
      "View/Graph Time Between Feeds/Over Last 7 Days=32799",
      "View/Graph Time Between Feeds/Over Last 30 Days=32776",
      "View/Graph Time Between Feeds/Over Last 90 Days=32779",
      "View/Graph Time Between Pees/Over Last 1 Day=32806",
      "View/Graph Time Between Pees/Over Last 2 Days=32802",
      "View/Graph Time Between Pees/Over Last 7 Days=32801",
      "View/Graph Time Between Pees/Over Last 30 Days=32788",
      "View/Graph Time Between Pees/Over Last 90 Days=32780",
      "View/Graph Time Between Poops/Over Last 1 Day=32807",
      "View/Graph Time Between Poops/Over Last 2 Days=32804",
      "View/Graph Time Between Poops/Over Last 7 Days=32803",
      "View/Graph Time Between Poops/Over Last 30 Days=32781",
      "View/Graph Time Between Poops/Over Last 90 Days=32782",
      "View/-",
      "View/Feed Calendar...=32777",
      "View/Pee Calendar...=32794",
      "View/Poop Calendar...=32795",
  };
  EXPECT_EQ(flat, expected);
}

TEST(MainToolbarTest, SixButtonsInOrder) {
  EXPECT_EQ(MainToolbar().id, IDR_MAINFRAME);
  // The fourth button sends 32800, the same command as the two-day feed graph in the View menu,
  // and the last one sends 32773, Undo Last Entry.
  EXPECT_EQ(MainToolbar().buttonIds, (std::vector<int>{32775, 32789, 32790, 32800, 32777, 32773}));
}

TEST(AcceleratorsTest, CtrlKeysSendTheirCommands) {
  std::vector<std::pair<char, int>> actual;
  for (const Accelerator& a : MainAccelerators()) actual.emplace_back(a.key, a.commandId);
  const std::vector<std::pair<char, int>> expected = {
      {'N', 57600}, {'O', 57601}, {'S', 57603}, {'Q', 57665},
      {'Z', 57643}, {'X', 57635}, {'C', 57634}, {'V', 57637},
  };
  // Compares the order of the table as well as its pairs, so moving an entry fails too.
  EXPECT_EQ(actual, expected);
}

TEST(StringTableTest, TemplateStringAndTooltips) {
  const std::pair<int, const char*> cases[] = {
      {128, "Ravlo\n\nRavlo\n\n\nRavlo.Document\nRavlo Document"},
      {65008, "Feed History"},
      {65009, "Feed Graph"},
      {65010, "Feed Calendar"},
      {65011, "Undo"},
      {65012, "Pee History"},
      {65013, "Poop History"},
      {65014, ""},
      {0, ""},
  };
  // The ids 65014, one past the last tooltip, and 0 are not in the table and must give an empty
  // string.
  for (const auto& [id, text] : cases) EXPECT_EQ(LoadResourceString(id), text) << id;
}

// Checks that an XPM array is well formed: header, at most `maxColours` one-character colours,
// `height` rows of `width` pixels that use only those colours.
void ExpectXpm(const char* const* xpm, int width, int height, int maxColours) {
  ASSERT_NE(xpm, nullptr);
  int w = 0, h = 0, colours = 0, perPixel = 0;
  // The fatal checks in this helper return from the helper alone; the calling test goes on with
  // its next picture. Without four parsed numbers the indexes below would be meaningless.
  ASSERT_EQ(std::sscanf(xpm[0], "%d %d %d %d", &w, &h, &colours, &perPixel), 4);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(perPixel, 1);
  EXPECT_LE(colours, maxColours);
  std::set<char> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string entry = xpm[i];
    // The shortest valid entry is five characters: the pixel character, " c " and at least one
    // character of colour. The check comes first so that substr and entry[0] have something to
    // read.
    ASSERT_GE(entry.size(), 5u) << entry;
    EXPECT_EQ(entry.substr(1, 3), " c ") << entry;
    EXPECT_TRUE(palette.insert(entry[0]).second) << "colour listed twice: " << entry;
  }
  bool anyOpaque = false;
  for (int row = 0; row < h; ++row) {
    // Rows follow the header and the palette. With 16 colours the palette takes strings 1 to 16,
    // and row 0 is string 17.
    const std::string pixels = xpm[1 + colours + row];
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w)) << "row " << row;
    for (char c : pixels) {
      EXPECT_TRUE(palette.count(c)) << "row " << row << " uses '" << c << "'";
      // Takes '.' as the transparent pixel, so a picture made of nothing else fails as blank. A
      // new picture has to keep that convention for this check to mean anything.
      anyOpaque = anyOpaque || c != '.';
    }
  }
  EXPECT_TRUE(anyOpaque);
}

TEST(IconsTest, EveryIconIsA32By32PictureOfAtMost16Colours) {
  for (int id : {IDR_MAINFRAME, IDI_FEED, IDI_PEE, IDI_POOP}) {
    SCOPED_TRACE(id);
    ExpectXpm(IconXpm(id), 32, 32, 16);
  }
  // 138 is the unused number between IDI_FEED (137) and IDI_PEE (139). The two comparisons after
  // it are of pointers: they show that the ids lead to different arrays, not that the pixels
  // differ.
  EXPECT_EQ(IconXpm(138), nullptr);
  EXPECT_NE(IconXpm(IDI_FEED), IconXpm(IDI_PEE));
  EXPECT_NE(IconXpm(IDI_PEE), IconXpm(IDI_POOP));
}

// Six images of 16 pixels side by side give the width of 96.
TEST(IconsTest, ToolbarStripHoldsSixImages) { ExpectXpm(ToolbarXpm(), 96, 16, 16); }

}  // namespace
}  // namespace tovikka
