// Every dialog template of the program, as the platform builds it: positions and sizes in dialog
// units, texts exactly as the screens show them (odd ones included: the END of Feed button keeps
// its trailing blank and the feed count caption its stray "3").
#include <map>

#include "res/resources.h"

namespace tovikka {
namespace {

using K = ControlKind;

// Callers pass position before size, all as plain ints, so a mixed-up order compiles without
// complaint. Fields without a parameter, such as iconId, have to be set on the returned value, as
// AboutDialog does.
ControlTemplate Control(int id, ControlKind kind, std::string text, int x, int y, int width,
                        int height, bool multiLine = false) {
  ControlTemplate control;
  control.id = id;
  control.kind = kind;
  control.text = std::move(text);
  control.x = x;
  control.y = y;
  control.width = width;
  control.height = height;
  control.multiLine = multiLine;
  return control;
}

// Each of these labels shares the id IDC_STATIC, so none can be found by id. A text that must
// change at run time needs its own id through Control, as the interval and count fields of
// TrackerForm have.
ControlTemplate Static(std::string text, int x, int y, int width, int height) {
  return Control(IDC_STATIC, K::kStaticText, std::move(text), x, y, width, height);
}

// The three sections repeat every 51 units: the buttons start at y 10, 61 and 112, the interval
// rows at 30, 81 and 132, the count rows at 39, 90 and 141. Moving one row means moving its
// counterparts. Labels end at x 113 and the empty value fields start at 114, leaving 19 units for
// a value.
DialogTemplate TrackerForm() {
  DialogTemplate form{IDD_TOVIKKA_FORM, "", 137, 153, "System", 8, false, {}};
  form.controls = {
      Control(IDC_START_FEED, K::kDefaultPushButton, "Tap to Indicate START of Feed", 5, 10, 64, 19,
              true),
      Control(IDC_END_FEED, K::kPushButton, "Tap to Indicate END of Feed ", 70, 10, 64, 19, true),
      Control(IDC_PEE, K::kPushButton, "Tap When Your Dazidor Pees", 5, 61, 129, 19),
      Control(IDC_POOP, K::kPushButton, "Tap When Your Dazidor Poops", 5, 112, 129, 19),
      Static("Time from the start of last Feed:", 4, 30, 109, 8),
      Static("Number of Feeds in last 24 hours: 3", 4, 39, 109, 8),
      Static("Time past from the last Pee:", 4, 81, 109, 8),
      Static("Number of Pees in last 24 hours:", 4, 90, 109, 8),
      Static("Time past from the last Poop:", 4, 132, 109, 8),
      Static("Number of Poops in last 24 hours:", 4, 141, 109, 8),
      Control(IDC_FEED_INTERVAL, K::kStaticText, "", 114, 30, 19, 8),
      Control(IDC_FEED_COUNT, K::kStaticText, "", 114, 39, 19, 8),
      Control(IDC_PEE_INTERVAL, K::kStaticText, "", 114, 81, 19, 8),
      Control(IDC_PEE_COUNT, K::kStaticText, "", 114, 90, 19, 8),
      Control(IDC_POOP_INTERVAL, K::kStaticText, "", 114, 132, 19, 8),
      Control(IDC_POOP_COUNT, K::kStaticText, "", 114, 141, 19, 8),
      Control(IDC_STATIC, K::kGroupBox, "Feed", 1, 0, 136, 50),
      Control(IDC_STATIC, K::kGroupBox, "Pee", 1, 51, 136, 50),
      Control(IDC_STATIC, K::kGroupBox, "Poop", 1, 102, 136, 50),
  };
  return form;
}

// Dialog units grow with the font, so 59 by 61 units in 22-point Verdana take far more room than
// the same numbers would in the 8-point dialogs. The OK button ends at 50 + 11 = 61, flush with
// the bottom edge.
DialogTemplate BreastDialog() {
  DialogTemplate dialog{IDD_BREAST, "Indicate the Breast", 59, 61, "Verdana", 22, true, {}};
  dialog.controls = {
      Static("Which breast did you use:", 2, 1, 56, 16),
      Control(IDC_BOTH_BREASTS, K::kRadioButton, "Both Breasts", 4, 19, 54, 9),
      Control(IDC_RIGHT_BREAST, K::kRadioButton, "Right Breast", 4, 29, 54, 9),
      Control(IDC_LEFT_BREAST, K::kRadioButton, "Left Breast", 4, 39, 54, 9),
      Control(IDOK, K::kDefaultPushButton, "OK", 1, 50, 57, 11),
  };
  return dialog;
}

// The deleting button is IDOK and also the default button, so Enter chooses it; the other one is
// IDCANCEL. RunModal reports these as 1 and 2, and that result is what tells the two answers
// apart.
DialogTemplate ClearAllDialog() {
  DialogTemplate dialog{IDD_CLEAR_ALL, "Dialog", 59, 61, "Verdana", 22, true, {}};
  dialog.controls = {
      Static("Do you really want to delete all data?", 6, 2, 48, 27),
      Control(IDOK, K::kDefaultPushButton, "Yes. Delete All Data", 1, 32, 29, 29, true),
      Control(IDCANCEL, K::kPushButton, "No. Do NOT Delete", 31, 32, 28, 29, true),
  };
  return dialog;
}

DialogTemplate DirectionsDialog() {
  DialogTemplate dialog{IDD_DIRECTIONS, "Directions", 137, 151, "System", 8, true, {}};
  // Adjacent string literals join with nothing between them, so each broken line keeps its
  // trailing blank. The heights leave room for wrapping; a longer text needs a larger height and a
  // shift of the texts below it, which must end above the button at y 132.
  dialog.controls = {
      Control(IDOK, K::kDefaultPushButton, "Close", 1, 132, 136, 19),
      Static("Directions:", 5, 4, 126, 8),
      Static("1. Indicating End of Feed is optional. Time between feeds is measured between the "
             "start of the last feed and the start of the current feed.",
             5, 15, 126, 34),
      Static("2. To enter the breast you have used for feeding: tap the End of Feed button, "
             "choose the breast. The breast will be saved in Feed History.",
             5, 49, 126, 33),
      Static("3. To delete the last entry: tap File > Undo Last Entry.", 5, 84, 126, 16),
      Static("4. To edit any entry: tap History, tap on the entry you want to delete, tap the "
             "Delete button.",
             5, 103, 126, 25),
  };
  return dialog;
}

// The device shows an OK button in the caption of the about box; here the caption's close box
// takes its place, so the about box carries one as well.
DialogTemplate AboutDialog() {
  DialogTemplate dialog{IDD_ABOUTBOX, "About Tovikka", 137, 151, "System", 8, true, {}};
  // The icon is built as a named value because Control has no parameter for iconId. It must be set
  // before the list below copies the control. IconXpm maps IDR_MAINFRAME to the application
  // picture.
  ControlTemplate icon = Control(IDC_STATIC, K::kIcon, "", 11, 13, 20, 20);
  icon.iconId = IDR_MAINFRAME;
  dialog.controls = {
      icon,
      Static("Tovikka", 38, 10, 56, 8),
      Static("Version 2.1", 50, 22, 59, 8),
      Static("Made by the Tovikka developers", 29, 34, 101, 9),
      Static("News and updates: https://tovikka.example/", 7, 64, 123, 25),
      Static("Please send your comments to support@tovikka.example", 7, 106, 123, 16),
      Static("Copyright (C) 2026 the Tovikka developers. All rights reserved.", 7, 127, 123, 16),
  };
  return dialog;
}

// The list fills the full width down to y 138, and the button row runs from 139 to 153, the bottom
// edge. The buttons span x 1 to 34, 35 to 103 and 104 to 137, so widening one means narrowing
// another.
DialogTemplate HistoryDialog() {
  DialogTemplate dialog{IDD_HISTORY, "History", 137, 153, "System", 8, true, {}};
  dialog.controls = {
      Control(IDOK, K::kDefaultPushButton, "Close", 104, 139, 33, 14),
      Control(IDC_DELETE, K::kPushButton, "Delete", 1, 139, 33, 14),
      Control(IDC_SAVE_TEXT, K::kPushButton, "Save into Text File", 35, 139, 68, 14),
      Control(IDC_ENTRY_LIST, K::kListView, "", 0, 0, 137, 138),
  };
  return dialog;
}

// The calendar has no controls; its close box is the only way out.
DialogTemplate CalendarDialog() {
  return DialogTemplate{IDD_CALENDAR, "Calendar", 137, 154, "System", 8, true, {}};
}

// The keys of the main window and the breast dialog, as View > Keyboard Shortcuts... lists them.
DialogTemplate KeyboardShortcutsDialog() {
  DialogTemplate dialog{
      IDD_KEYBOARD_SHORTCUTS, "Keyboard Shortcuts", 137, 151, "System", 8, true, {}};
  // These texts repeat by hand what TemplateKeys defines, so a key changed there must be changed
  // here too. Each key block has four lines, 32 units at 8 units a line, within its height of 34.
  dialog.controls = {
      Static("On the main window:", 5, 4, 126, 8),
      Static("S   Start of a feed\nE   End of a feed\nP   Pee\nO   Poop", 11, 14, 120, 34),
      Static("In the breast dialog:", 5, 52, 126, 8),
      Static("B or 1   Both Breasts\nR or 2   Right Breast\nL or 3   Left Breast\n"
             "Enter   OK",
             11, 62, 120, 34),
      Static("Menus: Alt+F File, Alt+V View, then the underlined letter. Escape closes a "
             "dialog.",
             5, 100, 126, 26),
      Control(IDOK, K::kDefaultPushButton, "Close", 1, 132, 136, 19),
  };
  return dialog;
}

DialogTemplate GraphDialog() {
  return DialogTemplate{IDD_GRAPH, "Graph", 137, 154, "System", 8, true, {}};
}

// A new template must be added to the list in this function, or FindDialogTemplate will not find
// it.
const std::map<int, DialogTemplate>& Templates() {
  static const std::map<int, DialogTemplate> templates = [] {
    std::map<int, DialogTemplate> all;
    // The elements of a braced list are const, so the loop takes a copy that can then be moved
    // into the map.
    for (DialogTemplate t :
         {TrackerForm(), BreastDialog(), ClearAllDialog(), DirectionsDialog(), AboutDialog(),
          HistoryDialog(), CalendarDialog(), GraphDialog(), KeyboardShortcutsDialog()}) {
      // The id is read before the template is moved from. If two templates shared an id, emplace
      // would keep the first and silently drop the second.
      const int id = t.id;
      all.emplace(id, std::move(t));
    }
    return all;
  }();
  return templates;
}

}  // namespace

const std::vector<TemplateKey>& TemplateKeys(int templateId) {
  // One hand is enough: on the form a key per button, as its click; in the breast dialog a key
  // per radio button, and Enter confirms through the default button.
  static const std::map<int, std::vector<TemplateKey>> keys = {
      {IDD_TOVIKKA_FORM,
       {{'S', IDC_START_FEED}, {'E', IDC_END_FEED}, {'P', IDC_PEE}, {'O', IDC_POOP}}},
      {IDD_BREAST,
       {{'B', IDC_BOTH_BREASTS},
        {'R', IDC_RIGHT_BREAST},
        {'L', IDC_LEFT_BREAST},
        {'1', IDC_BOTH_BREASTS},
        {'2', IDC_RIGHT_BREAST},
        {'3', IDC_LEFT_BREAST}}},
  };
  // An empty vector with static lifetime, so that the function can return a reference even for a
  // dialog without keys.
  static const std::vector<TemplateKey> none;
  auto it = keys.find(templateId);
  // Both branches are const lvalues of the same type, so the result refers to a stored vector. A
  // temporary such as {} in place of none would leave the caller with a dangling reference.
  return it == keys.end() ? none : it->second;
}

// Returns nullptr for an unknown id. Otherwise the pointer refers to an element of the static map,
// which is never changed after it is built, so the caller neither frees it nor needs a copy.
const DialogTemplate* FindDialogTemplate(int id) {
  const auto& templates = Templates();
  auto it = templates.find(id);
  return it == templates.end() ? nullptr : &it->second;
}

}  // namespace tovikka
