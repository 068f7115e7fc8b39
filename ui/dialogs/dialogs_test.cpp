/*
 * Opens dialogs on a FakeWindowSystem and checks which template each uses, what DoModal returns
 * and what state stays behind. The user's actions are scripted beforehand: QueueModal takes the
 * steps, and the following DoModal plays them. A script that presses no button ends as a cancel.
 * The breast dialog goes through a chain of openings on one object, because the side it keeps
 * between them is what is tested.
 */
#include <gtest/gtest.h>

#include "platform/dialog_template.h"
#include "platform/fake/fake_window_system.h"
#include "res/resource_ids.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/breast_dlg.h"
#include "ui/dialogs/clear_all_dlg.h"
#include "ui/dialogs/directions_dlg.h"

namespace tovikka {
namespace {

// A step that notes which radio button the dialog checked when it opened.
ModalStep NoteCheckedRadio(int& checked) {
  // The step holds a reference, so the caller's variable must outlive the DoModal call that runs
  // it.
  return [&checked](Dialog&, FakeDialogWindow& window) {
    checked = window.CheckedRadio(IDC_BOTH_BREASTS);
  };
}

// One opening of the breast dialog: what the user does, what the dialog offered, what it returns
// and the side it keeps afterwards. The openings run in order on one dialog object.
struct BreastOpening {
  const char* what;
  std::vector<ModalStep> steps;
  int offered;
  int result;
  int sideAfter;
};

TEST(CBreastDlgTest, KeepsTheConfirmedSideBetweenOpenings) {
  FakeWindowSystem windows;
  CBreastDlg dialog(windows);
  EXPECT_EQ(dialog.side, 0);
  EXPECT_EQ(dialog.templateId(), IDD_BREAST);
  // Each row's offered side is the sideAfter of the row before, so rows can't be reordered or
  // removed singly. In the fourth row button 1 is chosen but cancelled, so side stays 2 and the
  // fifth row is offered 2.
  const BreastOpening openings[] = {
      {"OK at once stores both", {PressButton(IDOK)}, 0, IDOK, 0},
      {"left and OK", {ChooseRadio(IDC_BOTH_BREASTS, 2), PressButton(IDOK)}, 0, IDOK, 2},
      {"offers left next time", {PressButton(IDOK)}, 2, IDOK, 2},
      {"right then cancel keeps left",
       {ChooseRadio(IDC_BOTH_BREASTS, 1), PressButton(IDCANCEL)},
       2,
       IDCANCEL,
       2},
      {"closed by the platform keeps left", {ChooseRadio(IDC_BOTH_BREASTS, 0)}, 2, IDCANCEL, 2},
      {"right and OK", {ChooseRadio(IDC_BOTH_BREASTS, 1), PressButton(IDOK)}, 2, IDOK, 1},
  };
  for (const BreastOpening& opening : openings) {
    SCOPED_TRACE(opening.what);
    // No radio button has index -1, so a noting step that didn't run shows up as a mismatch.
    int offered = -1;
    // The noting step goes first, before the row's own steps change the checked button.
    std::vector<ModalStep> steps{NoteCheckedRadio(offered)};
    steps.insert(steps.end(), opening.steps.begin(), opening.steps.end());
    windows.QueueModal(steps);
    EXPECT_EQ(dialog.DoModal(), opening.result);
    EXPECT_EQ(offered, opening.offered);
    EXPECT_EQ(dialog.side, opening.sideAfter);
  }
  // A new run (a new document) offers "Both Breasts" again.
  CBreastDlg nextRun(windows);
  EXPECT_EQ(nextRun.side, 0);
}

struct ResultCase {
  const char* what;
  std::vector<ModalStep> steps;
  int result;
};

TEST(CClearAllDlgTest, OnlyTheDeleteButtonConfirms) {
  FakeWindowSystem windows;
  CClearAllDlg dialog(windows);
  EXPECT_EQ(dialog.templateId(), IDD_CLEAR_ALL);
  // The results are written as plain numbers, 1 for IDOK and 2 for IDCANCEL, which pins the values
  // callers receive.
  const ResultCase cases[] = {
      {"Yes. Delete All Data (also Enter: the default button)", {PressButton(IDOK)}, 1},
      {"No. Do NOT Delete", {PressButton(IDCANCEL)}, 2},
      {"closed by the platform", {}, 2},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.what);
    windows.QueueModal(c.steps);
    EXPECT_EQ(dialog.DoModal(), c.result);
  }
}

TEST(CDirectionsDlgTest, CloseReturnsOk) {
  FakeWindowSystem windows;
  CDirectionsDlg dialog(windows);
  EXPECT_EQ(dialog.templateId(), IDD_DIRECTIONS);
  windows.QueueModal({PressButton(IDOK)});
  EXPECT_EQ(dialog.DoModal(), 1);
}

TEST(CAboutDlgTest, CentresItselfOverTheMainWindow) {
  FakeWindowSystem windows;
  CAboutDlg dialog(windows);
  EXPECT_EQ(dialog.templateId(), IDD_ABOUTBOX);
  windows.QueueModal({PressButton(IDOK)});
  EXPECT_EQ(dialog.DoModal(), 1);
  // Stops the test here if no opening was recorded, since the next line reads the first record.
  ASSERT_EQ(windows.modals().size(), 1u);
  EXPECT_TRUE(windows.modals()[0].centred);
}

}  // namespace
}  // namespace tovikka
