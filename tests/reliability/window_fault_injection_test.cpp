// Fault injection at every file step of every action of the window program, through the
// framework's command path: the tap, menu command or dialog button runs under RunCommand, and
// a failed step must show the one standard message (never a confirmation), end the action there
// and leave memory, lastAction and the labels as the window program leaves them at that step.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/export_writer.h"
#include "log/data_files.h"
#include "platform/dialog_template.h"
#include "res/resource_ids.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/screen_fixture.h"
#include "tests/reliability/reliability_support.h"

namespace tovikka {
namespace {

constexpr Timestamp kT0 = 1'700'000'000;
constexpr int kErrors[] = {ENOSPC, EIO, EACCES, ENOENT};

// Two feeds, two pees and a poop, and a pee as the last tap (so Undo has something to take).
void Prepare(Screen& screen, ScopedFakeClock& clock) {
  screen.frame.ClickButton(IDC_START_FEED);
  clock.Advance(600);
  screen.frame.ClickButton(IDC_START_FEED);
  clock.Advance(60);
  screen.frame.ClickButton(IDC_POOP);
  clock.Advance(60);
  screen.frame.ClickButton(IDC_PEE);
  clock.Advance(60);
  screen.frame.ClickButton(IDC_PEE);
  clock.Advance(60);
}

struct Action {
  const char* name;
  std::function<void(Screen&)> run;
  LastAction lastActionAfterFailure;
  // The counts in memory after the failure (feeds, pees, poops): the change is made in memory
  // before the save that fails.
  std::int32_t feeds, pees, poops;
};

const Action kActions[] = {
    {"start of feed", [](Screen& s) { s.frame.ClickButton(IDC_START_FEED); }, kLastActionPee, 3, 2,
     1},
    {"pee", [](Screen& s) { s.frame.ClickButton(IDC_PEE); }, kLastActionPee, 2, 3, 1},
    {"poop", [](Screen& s) { s.frame.ClickButton(IDC_POOP); }, kLastActionPee, 2, 2, 2},
    {"end of feed",
     [](Screen& s) {
       s.windows.QueueModal({ChooseRadio(IDC_BOTH_BREASTS, 1), PressButton(IDOK)});
       s.frame.ClickButton(IDC_END_FEED);
     },
     kLastActionFeedEnd, 2, 2, 1},
    {"undo", [](Screen& s) { s.frame.Invoke(ID_UNDO_LAST_ENTRY); }, kLastActionPee, 2, 1, 1},
    {"clear all",
     [](Screen& s) {
       s.windows.QueueModal({PressButton(IDOK)});
       s.frame.Invoke(ID_CLEAR_ALL);
     },
     kLastActionPee, 0, 0, 0},
    {"history delete",
     [](Screen& s) {
       s.windows.QueueModal({SelectRow(IDC_ENTRY_LIST, 1), PressButton(IDC_DELETE)});
       s.frame.Invoke(ID_PEE_HISTORY);
     },
     kLastActionPee, 2, 1, 1},
    {"history export",
     [](Screen& s) {
       s.windows.QueueModal({PressButton(IDC_SAVE_TEXT)});
       s.frame.Invoke(ID_FEED_HISTORY);
     },
     kLastActionPee, 2, 2, 1},
};

TEST(WindowFaultInjectionTest, EveryFileStepOfEveryActionFailsWithTheStandardMessage) {
  for (const Action& action : kActions) {
    // The clean run gives the action's steps.
    std::vector<FileStep> steps;
    {
      ScopedFakeClock clock(kT0);
      MemoryFileSystem memory;
      FaultFileSystem files(memory);
      Screen screen(files);
      Prepare(screen, clock);
      files.ClearSteps();
      action.run(screen);
      steps = files.steps();
      ASSERT_FALSE(steps.empty()) << action.name;
      for (const auto& message : screen.windows.messages()) {
        EXPECT_EQ(message.type == MB_OK, false) << action.name << ": " << message.text;
      }
    }
    for (std::size_t n = 1; n <= steps.size(); ++n) {
      const FileStep& failing = steps[n - 1];
      int occurrence = 0;
      for (std::size_t i = 0; i < n; ++i) occurrence += steps[i].operation == failing.operation;
      for (int error : kErrors) {
        SCOPED_TRACE(std::string(action.name) + ": step " + std::to_string(n) + " (" +
                     Verb(failing.operation) + " " + failing.devicePath + ") fails with " +
                     std::strerror(error));
        ScopedFakeClock clock(kT0);
        MemoryFileSystem memory;
        FaultFileSystem files(memory);
        Screen screen(files);
        Prepare(screen, clock);
        const auto labels = screen.Labels();
        files.ClearSteps();
        files.FailStep(failing.operation, occurrence, error);
        action.run(screen);

        // One message, the framework's standard one for that step; no confirmation.
        ASSERT_EQ(screen.windows.messages().size(), 1u);
        EXPECT_EQ(screen.windows.messages()[0].type, MB_OK);
        EXPECT_EQ(screen.windows.messages()[0].text,
                  std::string("Could not ") + Verb(failing.operation) + " " + failing.devicePath +
                      ": " + std::strerror(error) + ".");
        EXPECT_NE(screen.windows.messages()[0].text, kExportSavedMessage);
        // The action ended at that step.
        ASSERT_EQ(files.steps().size(), n);
        EXPECT_TRUE(files.steps().back().failed);
        // Memory, lastAction and labels as the stopped action leaves them.
        EXPECT_EQ(screen.store().feedCount, action.feeds);
        EXPECT_EQ(screen.store().peeCount, action.pees);
        EXPECT_EQ(screen.store().poopCount, action.poops);
        EXPECT_EQ(screen.view.lastAction, action.lastActionAfterFailure);
        EXPECT_EQ(screen.Labels(), labels);  // the refresh after the save did not run
        // The window stays usable: the next tap saves its kind completely.
        files.ClearFaults();
        screen.frame.ClickButton(IDC_POOP);
        EXPECT_EQ(screen.windows.messages().size(), 1u);
        auto loaded = LoadedStore(memory);
        EXPECT_EQ(EntriesOf(*loaded, EventKind::kPoop),
                  EntriesOf(screen.store(), EventKind::kPoop));
      }
    }
  }
}

}  // namespace
}  // namespace tovikka
