/*
 * Drives the application object from start to exit on a scripted window platform and compares what
 * the form, menus, messages and files show. A typical test prepares files in memory and, where
 * times count, a fake clock, then starts a Program and acts through commands, keys or clicks. The
 * files belong to the test and are declared before the Program, so they outlive it and can serve
 * two runs in turn. The last test uses a real temporary folder instead.
 */
#include "app/ravlo_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/main_frame.h"
#include "app/ravlo_doc.h"
#include "log/data_files.h"
#include "platform/fake/fake_frame_host.h"
#include "platform/fake/fake_window_system.h"
#include "res/resources.h"
#include "sys/clock.h"
#include "sys/coding.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "ui/main/ravlo_view.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1700000000;
const std::string kDataFolder = "\\Program Files\\Tovikka\\";

// Builds the contents of a times file: the count first, then the times from the newest back, 4
// bytes each. {2, kT0, kT0 - 5400} gives 12 bytes.
MemoryFileSystem::Bytes ToBytes(const std::vector<std::int32_t>& values) {
  MemoryFileSystem::Bytes bytes(4 * values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EncodeFixed32(&bytes[4 * i], values[i]);
  return bytes;
}

// The program on the scripted platform.
struct Program {
  explicit Program(FileSystem& files) : app(files) {}
  bool Start() { return app.InitInstance(windows, frame); }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    // Relies on the six label ids being consecutive: interval then count, for feeds, pees and
    // poops, as in the expected lists below.
    for (int id = IDC_FEED_INTERVAL; id <= IDC_POOP_COUNT; ++id)
      labels.push_back(frame.FormText(id));
    return labels;
  }

  // The order matters: frame is built on windows, and app is destroyed first, while its
  // ExitInstance can still call the frame.
  FakeWindowSystem windows;
  FakeFrameHost frame{windows};
  CRavloApp app;
};

TEST(CRavloAppTest, StartUpBuildsTheWindowWithItsCommandBar) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Program program(files);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(program.frame.shown());
  EXPECT_EQ(program.windows.MainTitle(), "Tovikka");
  EXPECT_EQ(program.Labels(), (std::vector<std::string>{"0:00", "0", "0:00", "0", "0:00", "0"}));
  EXPECT_FALSE(program.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
  // The five data files exist after the first start.
  for (const char* name :
       {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
    EXPECT_TRUE(files.Exists(kDataFolder + name)) << name;
  }

  const MenuResource& menu = program.frame.menu();
  EXPECT_EQ(menu.id, IDR_MAINFRAME);
  ASSERT_EQ(menu.popups.size(), 2u);
  EXPECT_EQ(menu.popups[0].text, "File");
  // The nine entries of the File menu and Save Report as PDF... before Exit.
  EXPECT_EQ(menu.popups[0].items.size(), 10u);
  EXPECT_EQ(menu.popups[1].text, "View");
  EXPECT_EQ(menu.popups[1].items.size(), 11u);
  EXPECT_EQ(program.frame.toolbar().buttonIds,
            (std::vector<int>{32775, 32789, 32790, 32800, 32777, 32773}));
  // The bar gives the texts to its items in order, the two menu-bar titles first.
  const std::vector<std::string> tooltips = program.frame.tooltips();
  ASSERT_EQ(tooltips.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(tooltips.begin() + 2, tooltips.end()),
            (std::vector<std::string>{"Feed History", "Pee History", "Poop History", "Feed Graph",
                                      "Feed Calendar", "Undo"}));
  EXPECT_EQ(tooltips[0], "Feed History");
  EXPECT_EQ(tooltips[1], "Feed History");
  EXPECT_EQ(program.frame.accelerators().size(), 8u);
}

// The window's own choices come after the View menu's entries, which the bar got unchanged.
TEST(CRavloAppTest, TheViewMenuGetsTheWindowsChoicesAfterItsOwnEntries) {
  MemoryFileSystem files;
  Program program(files);
  ASSERT_TRUE(program.Start());
  const auto& additions = program.frame.menuAdditions();
  ASSERT_EQ(additions.size(), 1u);
  EXPECT_EQ(additions[0].first, 1u) << "the View menu";
  const std::vector<MenuItem>& items = additions[0].second;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, MenuItem::Kind::kSeparator);
  const std::pair<const char*, int> commands[] = {{"Status Line", ID_VIEW_STATUS_LINE},
                                                  {"Night Colours", ID_VIEW_NIGHT_COLOURS}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items[1 + i].text, commands[i].first);
    EXPECT_EQ(items[1 + i].id, commands[i].second);
    EXPECT_TRUE(items[1 + i].checkable);
  }
  ASSERT_EQ(items[3].kind, MenuItem::Kind::kPopup);
  EXPECT_EQ(items[3].text, "Feed Reminder");
  std::vector<std::string> choices;
  for (const MenuItem& choice : items[3].items) {
    EXPECT_TRUE(choice.checkable) << choice.text;
    choices.push_back(choice.text);
  }
  EXPECT_EQ(choices, (std::vector<std::string>{"Off", "2:00", "2:30", "3:00", "3:30", "4:00"}));
  EXPECT_EQ(items[4].text, "Keyboard Shortcuts...");
  EXPECT_FALSE(items[4].checkable);

  // The list of keys is a fresh centred box, like About.
  program.windows.QueueModal({PressButton(IDOK)});
  EXPECT_TRUE(program.frame.Invoke(ID_KEYBOARD_SHORTCUTS));
  ASSERT_EQ(program.windows.modals().size(), 1u);
  EXPECT_EQ(program.windows.modals()[0].templateId, IDD_KEYBOARD_SHORTCUTS);
  EXPECT_TRUE(program.windows.modals()[0].centred);
}

// LoadTooltips cuts only above the limit: a text of 254 characters stays whole, one of 300 would
// keep its first 254.
TEST(CRavloAppTest, TooltipsAreCutAt254Characters) {
  for (const std::string& text : LoadTooltips()) EXPECT_LE(text.size(), kTooltipMaxLength);
}

// The bar fails inside OnCreate, which returns -1; InitInstance then runs ExitInstance before a
// view exists, so there is no form and the document is gone again.
TEST(CRavloAppTest, FailingCommandBarEndsTheProgramWithoutAWindow) {
  MemoryFileSystem files;
  Program program(files);
  program.frame.FailCommandBar();
  EXPECT_FALSE(program.Start());
  EXPECT_FALSE(program.frame.shown());
  EXPECT_EQ(program.frame.form(), nullptr);
  EXPECT_EQ(program.app.document(), nullptr);
  EXPECT_TRUE(program.windows.messages().empty());
}

struct ExitCase {
  const char* how;
  std::function<void(FakeFrameHost&)> act;
};

TEST(CRavloAppTest, ExitAndCtrlQCloseTheWindow) {
  const ExitCase cases[] = {
      {"File > Exit", [](FakeFrameHost& frame) { EXPECT_TRUE(frame.Invoke(ID_APP_EXIT)); }},
      {"Ctrl+Q", [](FakeFrameHost& frame) { EXPECT_TRUE(frame.PressAccelerator('Q')); }},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.how);
    MemoryFileSystem files;
    Program program(files);
    ASSERT_TRUE(program.Start());
    // Copied after the start, which itself creates the data files; an earlier copy would differ
    // for that reason alone.
    const auto before = files.files();
    c.act(program.frame);
    EXPECT_TRUE(program.frame.closed());
    // Called here rather than left to the destructor, so that anything written on the way out
    // would be there for the comparison.
    program.app.ExitInstance();
    EXPECT_EQ(files.files(), before) << "nothing is written at shut-down";
  }
}

TEST(CRavloAppTest, AboutShowsAFreshCentredBoxAndLeavesTheTitle) {
  MemoryFileSystem files;
  Program program(files);
  ASSERT_TRUE(program.Start());
  for (int showing = 0; showing < 2; ++showing) {
    // Queued before the command, because the box opens and closes within Invoke; each showing
    // needs a press of its own.
    program.windows.QueueModal({PressButton(IDOK)});
    EXPECT_TRUE(program.frame.Invoke(ID_APP_ABOUT));
  }
  ASSERT_EQ(program.windows.modals().size(), 2u);
  for (const ModalRecord& record : program.windows.modals()) {
    EXPECT_EQ(record.templateId, IDD_ABOUTBOX);
    EXPECT_TRUE(record.centred);
    EXPECT_EQ(record.titleWhileOpen, "Tovikka");
  }
  EXPECT_EQ(program.windows.MainTitle(), "Tovikka");
}

// Ctrl+N runs the new-document sequence again: the store is reloaded from the files, which the
// reload does not change. Here another program changed the pee file in between.
TEST(CRavloAppTest, CtrlNReloadsTheStoreWithoutChangingTheFiles) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  Program program(files);
  ASSERT_TRUE(program.Start());
  program.frame.ClickButton(IDC_PEE);
  // Confirms there is something to undo, so the disabled command after Ctrl+N shows that the
  // reload dropped it.
  ASSERT_TRUE(program.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
  // Two pees 5400 s apart replace the one just clicked, hence 1:30 and 2 below. The interval is
  // the gap between the two newest entries, not the time up to now, which would be 0:00.
  files.SetContents(kDataFolder + kPeeTimesFile, ToBytes({2, kT0, kT0 - 5400}));
  const auto before = files.files();
  program.windows.ClearRecords();
  EXPECT_TRUE(program.frame.PressAccelerator('N'));
  EXPECT_EQ(files.files(), before);
  EXPECT_EQ(program.Labels(), (std::vector<std::string>{"0:00", "0", "1:30", "2", "0:00", "0"}));
  EXPECT_FALSE(program.frame.IsEnabled(ID_UNDO_LAST_ENTRY));
  EXPECT_EQ(program.windows.titles(), std::vector<std::string>{"Tovikka"});
}

TEST(CRavloAppTest, RestartShowsTheSameData) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  std::vector<std::string> labels;
  {
    // The inner scope ends the first program before the second starts. SetLockWaitNotice is a free
    // function, so a later ExitInstance of the first would clear the notice the second had set.
    Program first(files);
    ASSERT_TRUE(first.Start());
    first.frame.ClickButton(IDC_START_FEED);
    // Two feeds 5400 s apart give 1:30; the single poop has no predecessor, so its interval stays
    // 0:00.
    clock.Advance(5400);
    first.frame.ClickButton(IDC_START_FEED);
    first.frame.ClickButton(IDC_POOP);
    labels = first.Labels();
    first.frame.Invoke(ID_APP_EXIT);
    first.app.ExitInstance();
  }
  Program second(files);
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(second.Labels(), labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"1:30", "2", "0:00", "0", "0:00", "1"}));
}

// Damaged files load as far as they go and the window opens.
TEST(CRavloAppTest, DamagedDataFilesLoadAndTheWindowOpens) {
  ScopedFakeClock clock(kT0);
  MemoryFileSystem files;
  // The count 2147483647 is cut to kStoreCapacity although two times follow; the 600 s between
  // those two still give 0:10.
  files.SetContents(kDataFolder + kFeedTimesFile, ToBytes({0x7FFFFFFF, kT0, kT0 - 600}));
  files.SetContents(kDataFolder + kFeedDurationsFile, {1, 2, 3});
  // A negative count becomes 0, so the time after it is ignored and the label reads 0:00.
  files.SetContents(kDataFolder + kPeeTimesFile, ToBytes({-5, kT0}));
  // A lone byte 1 where a count takes 4 still loads as a count of 1.
  files.SetContents(kDataFolder + kPoopTimesFile, {1});
  Program program(files);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(program.frame.shown());
  EXPECT_TRUE(program.windows.messages().empty());
  const EventStore& store = program.app.document()->history.store;
  EXPECT_EQ(store.feedCount, kStoreCapacity);
  EXPECT_EQ(store.peeCount, 0);
  EXPECT_EQ(store.poopCount, 1);
  EXPECT_EQ(program.Labels()[0], "0:10");
  EXPECT_EQ(program.Labels()[2], "0:00");
}

// A data file that cannot be read at start is reported, naming it; the window still opens.
TEST(CRavloAppTest, UnreadableDataFileIsReportedAndTheWindowOpens) {
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  // RunCommand turns the failed open into a message; it wraps the view's initial update alone, so
  // InitInstance goes on to show the window.
  files.FailStep(FileOperation::kOpen, 1, EACCES, kPeeTimesFile);
  Program program(files);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(program.frame.shown());
  ASSERT_EQ(program.windows.messages().size(), 1u);
  EXPECT_NE(program.windows.messages()[0].text.find(kPeeTimesFile), std::string::npos);
}

// Without a file system given, the document works on this machine's files under the mount
// table of the environment.
TEST(CRavloAppTest, DefaultDocumentUsesTheDataFolderOfTheEnvironment) {
  // A writable array, since mkdtemp puts the final name in place of the X's.
  char pattern[] = "/tmp/tovikka-app-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const char* old = std::getenv("TOVIKKA_DATA_DIR");
  // Copied because a later setenv may overwrite the text that getenv points to.
  const std::string saved = old != nullptr ? old : "";
  // Must come before InitInstance, which builds the document and with it reads the environment.
  setenv("TOVIKKA_DATA_DIR", folder.c_str(), 1);
  {
    FakeWindowSystem windows;
    FakeFrameHost frame(windows);
    CRavloApp app;
    ASSERT_TRUE(app.InitInstance(windows, frame));
    frame.ClickButton(IDC_PEE);
    EXPECT_TRUE(windows.messages().empty());
    app.ExitInstance();
  }
  // A variable that was unset is removed again; setting it to an empty text would leave it
  // defined.
  if (old != nullptr) {
    setenv("TOVIKKA_DATA_DIR", saved.c_str(), 1);
  } else {
    unsetenv("TOVIKKA_DATA_DIR");
  }
  // One pee is a 4-byte count and a 4-byte time.
  EXPECT_EQ(std::filesystem::file_size(folder + "/DPees.rvk"), 8u);
  EXPECT_TRUE(std::filesystem::exists(folder + "/DFeed.rvk"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovikka
