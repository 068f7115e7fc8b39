/*
 * Runs SaveReportAsPdf on an in-memory store and a fake window system, with clock and time zone
 * fixed so that dates and the suggested file name are the same on every run. A test queues the
 * save dialog's answer first, then makes the call, then reads what the fake recorded: questions,
 * pages and messages. The feeds are put straight into the store's arrays, with no load from files.
 */
#include "ui/main/report_pdf.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fake/fake_window_system.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

constexpr Colour kRed{255, 0, 0};

class ReportPdfTest : public ::testing::Test {
 protected:
  ReportPdfTest() : store(std::make_unique<EventStore>(files)) {
    store->dataFolder = "\\Program Files\\Tovikka\\";
    // Five feeds three hours apart up to an hour ago, each 20 minutes from the left breast.
    for (int i = 0; i < 5; ++i) {
      // Newest first: 11:00, 08:00, 05:00 and 02:00 on the 22nd, then 23:00 on the 21st, so the
      // feeds fall on two days of the table.
      store->feedTimes[i] = kNow - 3600 - 3 * 3600 * i;
      store->feedDurations[i] = 1200;
      store->feedBreasts[i] = kBreastLeft;
    }
    store->feedCount = 5;
  }

  // Tuesday 22 December 2026, 12:00 UTC.
  static constexpr Timestamp kNow = 1797940800;
  ScopedTimeZone zone{"UTC0"};
  ScopedFakeClock clock{kNow};
  // Declared before the store, whose construction uses it: members are initialised in this order
  // and destroyed in reverse.
  MemoryFileSystem files;
  std::unique_ptr<EventStore> store;
  FakeWindowSystem windows;
};

TEST_F(ReportPdfTest, AsksForAFileInTheDocumentsFolderAndCancelWritesNothing) {
  // With no answer queued, the fake dialog counts as cancelled.
  SaveReportAsPdf(*store, windows);
  ASSERT_EQ(windows.saveQuestions().size(), 1u);
  EXPECT_EQ(windows.saveQuestions()[0].caption, "Save Report as PDF");
  EXPECT_EQ(windows.saveQuestions()[0].suggestedPath,
            "\\My Documents\\Tovikka report 2026-12-22.pdf");
  EXPECT_EQ(windows.saveQuestions()[0].filter, "PDF files (*.pdf)");
  EXPECT_TRUE(windows.writtenPages().empty());
  EXPECT_TRUE(windows.messages().empty());
}

TEST_F(ReportPdfTest, ThePageHoldsTheTitleTheTableAndTheFeedGraphOfTheSameDays) {
  windows.QueueSaveAnswer("/tmp/report.pdf");
  SaveReportAsPdf(*store, windows);
  ASSERT_EQ(windows.writtenPages().size(), 1u);
  const FakeWindowSystem::WrittenPage& page = windows.writtenPages()[0];
  EXPECT_EQ(page.path, "/tmp/report.pdf");
  EXPECT_EQ(page.title, "Tovikka report 2026-12-16 to 2026-12-22");
  // A header, seven days and two closing lines, the total being the first of those, at index 1 + 7
  // = 8.
  ASSERT_EQ(page.tableLines.size(), 1u + 7 + 2);
  EXPECT_EQ(page.tableLines[0].rfind("Date", 0), 0u);
  // Only the start of the line is compared. Four feeds of 20 minutes make the 80.
  EXPECT_EQ(page.tableLines[1].rfind("2026-12-22      4       80     4", 0), 0u)
      << page.tableLines[1];
  EXPECT_EQ(page.tableLines[2].rfind("2026-12-21      1       20     1", 0), 0u)
      << page.tableLines[2];
  EXPECT_EQ(page.tableLines[8].rfind("Total", 0), 0u);
  // The graph window's painting: its caption, and one red point per interval of the feeds.
  const std::vector<std::string> texts = page.picture->Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Time Between Feeds (hours)");
  const std::vector<PaintCall> points = page.picture->CallsOf(PaintOp::kEllipse);
  EXPECT_EQ(points.size(), 4u);
  for (const PaintCall& point : points) EXPECT_EQ(point.brush, kRed);
  EXPECT_TRUE(windows.messages().empty());
}

TEST_F(ReportPdfTest, AFileThatCannotBeWrittenIsSaid) {
  windows.QueueSaveAnswer("/nonexistent/report.pdf");
  windows.FailNextPdf("Could not write /nonexistent/report.pdf: No such file or directory.");
  SaveReportAsPdf(*store, windows);
  // Exactly one message also shows that reading the archive raised no box of its own.
  ASSERT_EQ(windows.messages().size(), 1u);
  EXPECT_EQ(windows.messages()[0].text,
            "Could not write /nonexistent/report.pdf: No such file or directory.");
}

}  // namespace
}  // namespace tovikka
