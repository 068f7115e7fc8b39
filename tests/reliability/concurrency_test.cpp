// Two writers on one data folder lose no acknowledged record: two streams of tovikka-cli
// processes, and tovikka-cli beside the window program's taps (the tracker screen on the
// scripted platform, over the real files of a temporary folder).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "log/change_path.h"
#include "log/data_files.h"
#include "platform/dialog_template.h"
#include "res/resource_ids.h"
#include "testing/screen_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

const std::string kCli = TOVIKKA_CLI_PATH;
const char* const kKindWords[] = {"feed", "pee", "poop"};

// One stream of tovikka-cli records, one process at a time, kinds drawn from `random`.
class CliWriter {
 public:
  CliWriter(std::string folder, int records, unsigned seed)
      : folder_(std::move(folder)), left_(records), random_(seed) {}

  // Reaps the running process when it has ended and starts the next; false once all are done.
  // With `wait`, waits for the running one.
  bool Step(bool wait) {
    if (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
      if (done == 0) return true;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a record failed";
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++acknowledged[kind_];
      pid_ = 0;
    }
    if (left_ == 0) return false;
    --left_;
    kind_ = static_cast<int>(random_() % 3);
    pid_ = StartCli(kCli, {"--data-dir", folder_, "record", kKindWords[kind_]});
    return true;
  }

  int acknowledged[3] = {0, 0, 0};

 private:
  std::string folder_;
  int left_;
  std::mt19937 random_;
  pid_t pid_ = 0;
  int kind_ = 0;
};

TEST(ConcurrencyTest, TwoCliWritersLoseNoRecord) {
  TempDataFolder folder;
  CliWriter a(folder.path(), 500, 1);
  CliWriter b(folder.path(), 500, 2);
  bool aRunning = true, bRunning = true;
  while (aRunning || bRunning) {
    // Whichever ends first is followed at once by its next record, so the two overlap.
    if (aRunning) aRunning = a.Step(false);
    if (bRunning) bRunning = b.Step(false);
    ::usleep(200);
  }
  auto files = folder.NewFiles();
  auto store = LoadedStore(*files);
  int total = 0;
  for (EventKind kind : kAllKinds) {
    const int k = static_cast<int>(kind);
    EXPECT_EQ(CountOf(*store, kind), a.acknowledged[k] + b.acknowledged[k]) << KindName(kind);
    total += a.acknowledged[k] + b.acknowledged[k];
  }
  EXPECT_EQ(total, 1000);
}

// The window program keeps its store in memory for the whole run; tovikka-cli records into the
// same folder all the while. Each tap must see the other's records, or its save would write
// its older list over them. With `failEvery`, every so many taps one file step of the tap fails
// in the middle of its save (a write, or the journal's removal): the tap is reported, stays in
// memory, and the next change of its kind writes it, never over the other's records.
void WindowBesideTheCli(int failEvery) {
  TempDataFolder folder;
  ScopedEnvironment env(
      {{"TOVIKKA_DATA_DIR", folder.path()}, {"TOVIKKA_DOCUMENTS_DIR", folder.documents()}});
  PosixFileSystem posix(DevicePaths::FromEnvironment());
  FaultFileSystem files(posix);
  Screen screen(files);
  ASSERT_TRUE(screen.windows.messages().empty());
  constexpr int kTaps = 600;
  CliWriter cli(folder.path(), kTaps, 3);
  cli.Step(false);  // the first record runs while the first tap is made

  std::mt19937 random(4);
  int window[3] = {0, 0, 0};
  int failed = 0;
  for (int tap = 0; tap < kTaps; ++tap) {
    const std::size_t messages = screen.windows.messages().size();
    const bool fail = failEvery > 0 && tap % failEvery == failEvery - 1;
    if (fail) {
      files.ClearFaults();
      const int which = static_cast<int>(random() % 3);
      if (which == 2) {
        files.FailStep(FileOperation::kWrite, 1, EIO, ".tsv");  // the event's append
      } else {
        files.FailStep(FileOperation::kWrite, which == 0 ? 2 : 3, EIO);
      }
    }
    int kind = static_cast<int>(random() % 4);
    switch (kind) {
      case 0:
        screen.frame.ClickButton(IDC_START_FEED);
        break;
      case 1:
        screen.frame.ClickButton(IDC_PEE);
        break;
      case 2:
        screen.frame.ClickButton(IDC_POOP);
        break;
      default:  // an end of feed changes no count, but saves all the feed files
        screen.windows.QueueModal(
            {ChooseRadio(IDC_BOTH_BREASTS, static_cast<int>(random() % 3)), PressButton(IDOK)});
        screen.frame.ClickButton(IDC_END_FEED);
        kind = -1;
        break;
    }
    if (fail) {
      failed += screen.windows.messages().size() > messages;
    } else {
      ASSERT_EQ(screen.windows.messages().size(), messages)
          << screen.windows.messages().back().text;
    }
    if (kind >= 0) ++window[kind];
    // Each tap ran beside a record of tovikka-cli; the next record starts before the next tap.
    cli.Step(true);
  }
  while (cli.Step(true)) {
  }
  files.ClearFaults();
  if (failEvery > 0) {
    EXPECT_GT(failed, kTaps / failEvery / 2);
  }

  // A last change of each kind writes whatever a failed save left pending.
  for (EventKind kind : kAllKinds) ChangeKind(screen.store(), kind, [](KindChange&) {});
  auto other = LoadedStore(posix);
  int total = 0;
  for (EventKind kind : kAllKinds) {
    const int k = static_cast<int>(kind);
    EXPECT_EQ(CountOf(*other, kind), window[k] + cli.acknowledged[k]) << KindName(kind);
    total += window[k] + cli.acknowledged[k];
    // The window catches up with the files before its next change of the kind.
    ChangeKind(screen.store(), kind, [](KindChange&) {});
    EXPECT_EQ(EntriesOf(screen.store(), kind), EntriesOf(*other, kind)) << KindName(kind);
  }
  EXPECT_GE(total, 1000);
}

TEST(ConcurrencyTest, TheWindowProgramBesideTheCliLosesNoRecord) { WindowBesideTheCli(0); }

TEST(ConcurrencyTest, TheWindowProgramBesideTheCliLosesNoRecordWhenItsSavesFail) {
  WindowBesideTheCli(7);
}

// tovikka-cli changes the folder while the window is in the middle of an action (a dialog is
// open) or between a tap and its undo. The window's action must then apply to the list as the
// files hold it, and never take the other program's record for its own.
TEST(ConcurrencyTest, AnotherProgramsChangeInTheMiddleOfAWindowActionIsKept) {
  struct Case {
    const char* name;
    std::function<void(Screen&, const std::function<void()>& cliRecord)> run;
    std::int32_t feeds, pees;  // in the files afterwards
    std::function<void(Screen&)> check;
  };
  const Case cases[] = {
      {"a pee recorded while the history's rows are shown; then Delete",
       [](Screen& screen, const std::function<void()>& cliRecord) {
         screen.windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 0),
                                    [&](Dialog&, FakeDialogWindow&) { cliRecord(); },
                                    PressButton(IDC_DELETE),
                                    [](Dialog&, FakeDialogWindow& window) {
                                      // The selected pee is gone, the new one is shown.
                                      EXPECT_EQ(window.FakeList(IDC_ENTRY_LIST).GetItemCount(), 2);
                                    }});
         screen.frame.Invoke(ID_PEE_HISTORY);
       },
       1, 2, nullptr},
      {"a pee recorded between a pee tap and its undo",
       [](Screen& screen, const std::function<void()>& cliRecord) {
         screen.frame.ClickButton(IDC_PEE);
         cliRecord();
         screen.frame.Invoke(ID_UNDO_LAST_ENTRY);
       },
       // Undo takes back the tap's pee, not tovikka-cli's newer one.
       1, 3,
       [](Screen& screen) {
         EXPECT_EQ(screen.view.lastAction, kLastActionNone);
         EXPECT_GT(screen.store().peeTimes[0], 0);
       }},
      {"a feed recorded while the breast dialog is open",
       [](Screen& screen, const std::function<void()>& cliFeed) {
         screen.windows.QueueModal({[&](Dialog&, FakeDialogWindow&) { cliFeed(); },
                                    ChooseRadio(IDC_BOTH_BREASTS, 2), PressButton(IDOK)});
         screen.frame.ClickButton(IDC_END_FEED);
       },
       2, 2,
       [](Screen& screen) {
         // The end went to the feed that was the newest when END was tapped; the one that
         // tovikka-cli recorded meanwhile stays open.
         EXPECT_EQ(screen.store().feedBreasts[0], kBreastBoth);
         EXPECT_EQ(screen.store().feedBreasts[1], kBreastLeft);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder folder;
    ScopedEnvironment env(
        {{"TOVIKKA_DATA_DIR", folder.path()}, {"TOVIKKA_DOCUMENTS_DIR", folder.documents()}});
    PosixFileSystem files(DevicePaths::FromEnvironment());
    Screen screen(files);
    screen.frame.ClickButton(IDC_START_FEED);
    screen.frame.ClickButton(IDC_PEE);
    screen.frame.ClickButton(IDC_PEE);
    const std::string kind = std::string(c.name).find("feed") != std::string::npos ? "feed" : "pee";
    c.run(screen, [&] {
      const CliRun run = RunCli(kCli, {"--data-dir", folder.path(), "record", kind});
      EXPECT_EQ(run.exitStatus, 0) << run.err;
    });
    EXPECT_TRUE(screen.windows.messages().empty());
    auto onDisk = LoadedStore(files);
    EXPECT_EQ(onDisk->feedCount, c.feeds);
    EXPECT_EQ(onDisk->peeCount, c.pees);
    EXPECT_EQ(EntriesOf(screen.store(), EventKind::kFeed), EntriesOf(*onDisk, EventKind::kFeed));
    if (c.check) c.check(screen);
  }
}

}  // namespace
}  // namespace tovikka
