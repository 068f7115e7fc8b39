// File > Save Report as PDF... on Qt, offscreen: the page that QPdfWriter writes, read back by
// poppler's pdftotext and pdfinfo, and rendered by pdftoppm to find the graph's red points.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ravlo_app.h"
#include "platform/qt/app_qt_fixture.h"
#include "platform/qt/menu_mnemonics.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/memory_file_system.h"
#include "testing/test_environment.h"
#include "testing/test_time_zone.h"
#include "ui/main/report_pdf.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

// The standard output of a shell command; empty when it cannot run.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Runs of blanks as one blank, so the columns of a text read back can be compared.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

bool HavePoppler() { return std::system("command -v pdftotext pdftoppm pdfinfo >/dev/null") == 0; }

class ReportPdfQtTest : public ::testing::Test {
 protected:
  ReportPdfQtTest() : store(std::make_unique<EventStore>(files)), windows(nullptr) {
    store->dataFolder = "\\Program Files\\Tovikka\\";
    // A feed every three hours for the last six days, 15 minutes each, breasts in turn; the
    // gaps grow by ten minutes a day, so the graph's points climb.
    Timestamp t = kNow - 1800;
    for (int i = 0; i < 48; ++i) {
      store->feedTimes[i] = t;
      store->feedDurations[i] = 900;
      store->feedBreasts[i] = i % 3;
      t -= 3 * 3600 + 600 * (i / 8);
    }
    store->feedCount = 48;
    store->peeCount = 1;
    store->peeTimes[0] = kNow - 60;
    windows.EnableTestSeam();
  }

  // Tuesday 22 December 2026, 12:00 UTC.
  static constexpr Timestamp kNow = 1797940800;
  ScopedTimeZone zone{"UTC0"};
  ScopedFakeClock clock{kNow};
  ScopedTempDir tmp;
  MemoryFileSystem files;
  std::unique_ptr<EventStore> store;
  QtWindowSystem windows;
};

TEST_F(ReportPdfQtTest, OneA4PageWithTheTitleEveryDayTheTotalsAndTheRedPoints) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = tmp.path() + "/Tovikka report.pdf";
  windows.QueueSaveAnswer(pdf);
  SaveReportAsPdf(*store, windows);
  ASSERT_TRUE(windows.messages().empty()) << windows.messages()[0].text;
  ASSERT_TRUE(fs::exists(pdf));

  const std::string info = Squeezed(Output("pdfinfo '" + pdf + "'"));
  EXPECT_NE(info.find("Pages: 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

  const std::string text = Squeezed(Output("pdftotext -layout '" + pdf + "' -"));
  EXPECT_NE(text.find("Tovikka report 2026-12-16 to 2026-12-22"), std::string::npos) << text;
  for (const char* day : {"2026-12-16", "2026-12-17", "2026-12-18", "2026-12-19", "2026-12-20",
                          "2026-12-21", "2026-12-22"}) {
    EXPECT_NE(text.find(day), std::string::npos) << day;
  }
  // 46 of the feeds lie in the seven days: 690 minutes; 15 left, 15 right, 16 both; the
  // longest gap 3 h 50 min; one pee.
  EXPECT_NE(text.find("Total 46 690 15 15 16 3:50 1 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Time Between Feeds (hours)"), std::string::npos);

  const std::string png = tmp.path() + "/page";
  ASSERT_EQ(std::system(("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + png + "'").c_str()),
            0);
  QImage image(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(image.isNull());
  int red = 0;
  int lowestRedRow = image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
        ++red;
        lowestRedRow = std::min(lowestRedRow, y);
      }
    }
  }
  EXPECT_GT(red, 100);
  // The graph stands below the table, in the lower part of the page.
  EXPECT_GT(lowestRedRow, image.height() / 4);
}

TEST_F(ReportPdfQtTest, AFolderThatDoesNotExistIsSaid) {
  const std::string pdf = tmp.path() + "/no such folder/report.pdf";
  windows.QueueSaveAnswer(pdf);
  SaveReportAsPdf(*store, windows);
  ASSERT_EQ(windows.messages().size(), 1u);
  EXPECT_EQ(windows.messages()[0].text.rfind("Could not write " + pdf + ": ", 0), 0u)
      << windows.messages()[0].text;
  EXPECT_FALSE(fs::exists(pdf));
}

// The whole window program: two feed starts and a pee by real clicks, then File > Save Report
// as PDF..., the save dialog answered by the test seam.
TEST(ReportPdfWindowTest, TheFileMenuSavesTheReportOfTheWindowsData) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  ScopedTimeZone zone("UTC0");
  ScopedFakeClock clock(1797940800);  // Tuesday 22 December 2026, 12:00
  ScopedTempDir data;
  ScopedTempDir quiet;
  ScopedEnvironment environment({{"TOVIKKA_SHARE_DIR", quiet.path()}});
  PosixFileSystem files(DevicePaths({Mount{"\\Program Files\\Tovikka\\", data.path(), false}}));
  QtPlatform platform;
  platform.windows().EnableTestSeam();
  CRavloApp app(files);
  ASSERT_TRUE(app.InitInstance(platform.windows(), platform.frame()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&platform.mainWindow()));
  auto click = [&](int id) {
    auto* button = qobject_cast<QPushButton*>(FindControl(platform.mainWindow(), id));
    if (button == nullptr) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  };
  ASSERT_TRUE(click(IDC_START_FEED));
  clock.Advance(3 * 3600);
  ASSERT_TRUE(click(IDC_START_FEED));
  ASSERT_TRUE(click(IDC_PEE));

  const std::string pdf = data.path() + "/from the window.pdf";
  platform.windows().QueueSaveAnswer(pdf);
  QAction* save = MenuAction(platform.mainWindow(), {"File", "Save Report as PDF..."});
  ASSERT_NE(save, nullptr);
  save->trigger();
  EXPECT_TRUE(platform.windows().messages().empty());
  const std::string text = Squeezed(Output("pdftotext -layout '" + pdf + "' -"));
  EXPECT_NE(text.find("Tovikka report 2026-12-16 to 2026-12-22"), std::string::npos) << text;
  EXPECT_NE(text.find("2026-12-22 2 0 0 0 0 3:00 1 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Time Between Feeds (hours)"), std::string::npos) << text;
  app.ExitInstance();
}

}  // namespace
}  // namespace tovikka
