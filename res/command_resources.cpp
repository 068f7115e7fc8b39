// Menu 128, toolbar 128, accelerator table 128 and the string table.
#include <map>
#include <string>

#include "res/resources.h"

namespace tovikka {
namespace {

// Sets kind, text and id and leaves the other fields at their defaults. The text arrives by value
// and is moved into the item, so a temporary string is not copied again. Checkable builds on this
// function, so a change here reaches both sorts of entry.
MenuItem Command(std::string text, int id) {
  MenuItem item;
  item.kind = MenuItem::Kind::kCommand;
  item.text = std::move(text);
  item.id = id;
  return item;
}

MenuItem Checkable(std::string text, int id) {
  MenuItem item = Command(std::move(text), id);
  item.checkable = true;
  return item;
}

// Neither text nor id is set, so code that walks a menu must look at kind before it treats an item
// as a command.
MenuItem Separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  return item;
}

// The popup itself gets no id; the commands sit in its items. Popups can nest, as the graph
// sub-menus inside View do.
MenuItem Popup(std::string text, std::vector<MenuItem> items) {
  MenuItem item;
  item.kind = MenuItem::Kind::kPopup;
  item.text = std::move(text);
  item.items = std::move(items);
  return item;
}

// One "Graph Time Between ..." sub-menu: the five periods, shortest first.
MenuItem GraphPopup(std::string text, int oneDay, int twoDays, int sevenDays, int thirtyDays,
                    int ninetyDays) {
  // The five ids are all plain ints, so swapping two of them still compiles but ties a label to
  // the wrong period. Keep the argument order 1, 2, 7, 30, 90 days.
  return Popup(std::move(text), {
                                    Command("Over Last 1 Day", oneDay),
                                    Command("Over Last 2 Days", twoDays),
                                    Command("Over Last 7 Days", sevenDays),
                                    Command("Over Last 30 Days", thirtyDays),
                                    Command("Over Last 90 Days", ninetyDays),
                                });
}

}  // namespace

const MenuResource& MainMenu() {
  // Built on the first call and shared by reference afterwards, so callers must not expect a
  // private copy they can alter.
  static const MenuResource menu{
      IDR_MAINFRAME,
      {
          Popup("File",
                {
                    Command("Undo Last Entry", ID_UNDO_LAST_ENTRY),
                    Separator(),
                    Command("Clear All Historic Data...", ID_CLEAR_ALL),
                    Separator(),
                    Command("Directions...", ID_DIRECTIONS),
                    Separator(),
                    Command("About...", ID_APP_ABOUT),
                    Separator(),
                    Command("Save Report as PDF...", ID_SAVE_REPORT_PDF),
                    Command("Exit", ID_APP_EXIT),
                }),
          Popup("View",
                {
                    Command("Feed History...", ID_FEED_HISTORY),
                    Command("Pee History...", ID_PEE_HISTORY),
                    Command("Poop History...", ID_POOP_HISTORY),
                    Separator(),
                    GraphPopup("Graph Time Between Feeds", ID_FEED_GRAPH_1, ID_FEED_GRAPH_2,
                               ID_FEED_GRAPH_7, ID_FEED_GRAPH_30, ID_FEED_GRAPH_90),
                    GraphPopup("Graph Time Between Pees", ID_PEE_GRAPH_1, ID_PEE_GRAPH_2,
                               ID_PEE_GRAPH_7, ID_PEE_GRAPH_30, ID_PEE_GRAPH_90),
                    GraphPopup("Graph Time Between Poops", ID_POOP_GRAPH_1, ID_POOP_GRAPH_2,
                               ID_POOP_GRAPH_7, ID_POOP_GRAPH_30, ID_POOP_GRAPH_90),
                    Separator(),
                    Command("Feed Calendar...", ID_FEED_CALENDAR),
                    Command("Pee Calendar...", ID_PEE_CALENDAR),
                    Command("Poop Calendar...", ID_POOP_CALENDAR),
                }),
      }};
  return menu;
}

// These entries are kept apart from the View popup in MainMenu, which does not contain them. The
// leading separator sets them off from whatever stands before them.
const std::vector<MenuItem>& ViewMenuAdditions() {
  static const std::vector<MenuItem> items = [] {
    std::vector<MenuItem> reminder;
    // The reminder sub-menu comes from the same table that pairs ids with seconds, so a new period
    // added there gets its menu entry without a change here.
    for (const FeedReminderChoice& choice : FeedReminderChoices()) {
      const int minutes = choice.seconds / 60;
      // Zero seconds reads "Off"; other values read as hours and two-digit minutes. 9000 seconds
      // is 150 minutes, giving "2:30"; 7200 is 120 minutes, where the added "0" turns "2:0" into
      // "2:00". Seconds beyond a whole minute are dropped.
      const std::string text = choice.seconds == 0 ? std::string("Off")
                                                   : std::to_string(minutes / 60) + ":" +
                                                         (minutes % 60 < 10 ? "0" : "") +
                                                         std::to_string(minutes % 60);
      reminder.push_back(Checkable(text, choice.commandId));
    }
    return std::vector<MenuItem>{
        Separator(),
        Checkable("Status Line", ID_VIEW_STATUS_LINE),
        Checkable("Night Colours", ID_VIEW_NIGHT_COLOURS),
        Popup("Feed Reminder", std::move(reminder)),
        Command("Keyboard Shortcuts...", ID_KEYBOARD_SHORTCUTS),
    };
  }();
  return items;
}

const std::vector<FeedReminderChoice>& FeedReminderChoices() {
  static const std::vector<FeedReminderChoice> choices{
      {ID_FEED_REMINDER_OFF, 0},      {ID_FEED_REMINDER_2_00, 7200},
      {ID_FEED_REMINDER_2_30, 9000},  {ID_FEED_REMINDER_3_00, 10800},
      {ID_FEED_REMINDER_3_30, 12600}, {ID_FEED_REMINDER_4_00, 14400},
  };
  return choices;
}

const ToolbarResource& MainToolbar() {
  // The order must match the images in kToolbarXpm, where the fourth image is the graph. That
  // button sends the same id as the two-day entry of the feed graph sub-menu.
  static const ToolbarResource toolbar{IDR_MAINFRAME,
                                       {ID_FEED_HISTORY, ID_PEE_HISTORY, ID_POOP_HISTORY,
                                        ID_FEED_GRAPH_2, ID_FEED_CALENDAR, ID_UNDO_LAST_ENTRY}};
  return toolbar;
}

const std::vector<Accelerator>& MainAccelerators() {
  static const std::vector<Accelerator> accelerators{
      {'N', ID_FILE_NEW},  {'O', ID_FILE_OPEN}, {'S', ID_FILE_SAVE}, {'Q', ID_APP_EXIT},
      {'Z', ID_EDIT_UNDO}, {'X', ID_EDIT_CUT},  {'C', ID_EDIT_COPY}, {'V', ID_EDIT_PASTE},
  };
  return accelerators;
}

std::string LoadResourceString(int id) {
  // In the first entry the newlines separate seven fields, and empty fields still hold their
  // place: the second, fourth and fifth are empty here. Removing one newline would shift each
  // later field by one.
  static const std::map<int, std::string> strings{
      // Window title, document name, new-file name, filter, extension, type id, type name.
      {IDS_DOC_TEMPLATE, "Ravlo\n\nRavlo\n\n\nRavlo.Document\nRavlo Document"},
      {IDS_FEED_HISTORY, "Feed History"},
      {IDS_FEED_GRAPH, "Feed Graph"},
      {IDS_FEED_CALENDAR, "Feed Calendar"},
      {IDS_UNDO, "Undo"},
      {IDS_PEE_HISTORY, "Pee History"},
      {IDS_POOP_HISTORY, "Poop History"},
  };
  // An unknown id yields an empty string instead of an error, so a missing entry shows up as blank
  // text.
  auto it = strings.find(id);
  return it == strings.end() ? std::string() : it->second;
}

}  // namespace tovikka
