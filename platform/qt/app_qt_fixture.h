// The window program on the real widgets, offscreen, over a data folder of its own: the fixture
// of the tests of the whole program. Each test starts with
// the window's settings at their defaults (the test main points QSettings at a folder of the
// run) and ends with day colours.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ravlo_app.h"
#include "log/data_files.h"
#include "platform/qt/menu_mnemonics.h"
#include "platform/qt/night_colours.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_status_line.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"
#include "sys/clock.h"
#include "sys/coding.h"
#include "sys/device_paths.h"
#include "sys/local_time.h"
#include "sys/posix_file_system.h"
#include "testing/fake_clock.h"
#include "testing/test_environment.h"
#include "testing/test_time_zone.h"

namespace tovikka {

// The QAction reached by walking the menu bar along `path`, by the texts without their
// mnemonic markers.
inline QAction* MenuAction(QMainWindow& window, const std::vector<QString>& path) {
  QList<QAction*> actions = window.menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& text : path) {
    found = nullptr;
    for (QAction* action : actions) {
      if (WithoutMnemonic(action->text()) == text) found = action;
    }
    if (found == nullptr) return nullptr;
    if (found->menu() != nullptr) actions = found->menu()->actions();
  }
  return found;
}

struct QtProgram {
  QtProgram()
      : files(DevicePaths({Mount{"\\Program Files\\Tovikka\\", folder.path(), false}})),
        app(files) {
    platform.windows().EnableTestSeam();
  }

  // Starts, shows and activates the window, so that its keys reach it.
  bool Start() {
    if (!app.InitInstance(platform.windows(), platform.frame())) return false;
    if (!QTest::qWaitForWindowExposed(&window())) return false;
    return Activate();
  }
  // After a dialog closed, the main window is active again once that was handled.
  bool Activate() {
    window().activateWindow();
    return QTest::qWaitFor([this] { return QApplication::activeWindow() == &window(); });
  }

  QMainWindow& window() { return platform.mainWindow(); }
  QWidget& form() { return *platform.frame().form(); }
  QtStatusLine* statusLine() { return platform.frame().statusLine(); }
  const std::vector<QtWindowSystem::Message>& messages() { return platform.windows().messages(); }

  // A real mouse click on one of the form's push buttons.
  void Click(int controlId) {
    auto* button = qobject_cast<QPushButton*>(FindControl(form(), controlId));
    ASSERT_NE(button, nullptr) << controlId;
    ASSERT_TRUE(button->isVisible()) << controlId;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A key press on the active main window.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_TRUE(Activate());
    QTest::keyClick(&window(), key, modifiers);
  }
  // Triggers a menu entry the way choosing it does.
  void Choose(const std::vector<QString>& path) {
    QAction* action = MenuAction(window(), path);
    ASSERT_NE(action, nullptr) << path.back().toStdString();
    action->trigger();
  }
  bool UndoEnabled() { return MenuAction(window(), {"File", "Undo Last Entry"})->isEnabled(); }

  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int id = IDC_FEED_INTERVAL; id <= IDC_POOP_COUNT; ++id) {
      auto* label = qobject_cast<QLabel*>(FindControl(form(), id));
      labels.push_back(label != nullptr ? label->text().toStdString() : "<no label>");
    }
    return labels;
  }
  // The status line's texts, left to right; the accessible name of each must be its text.
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> texts;
    if (statusLine() == nullptr) return texts;
    for (QLabel* label : statusLine()->labels()) {
      EXPECT_EQ(label->accessibleName(), label->text());
      texts.push_back(label->text().toStdString());
    }
    return texts;
  }

  std::string HostPath(const char* name) const { return folder.path() + "/" + name; }
  std::string Bytes(const char* name) const {
    std::ifstream in(HostPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A data file as 32-bit little-endian values; a torn value at the end reads as -999999.
  std::vector<std::int32_t> FileValues(const char* name) const {
    const std::string bytes = Bytes(name);
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      values.push_back(DecodeFixed32(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
    }
    if (bytes.size() % 4 != 0) values.push_back(-999999);
    return values;
  }
  std::map<std::string, std::string> AllFiles() const {
    std::map<std::string, std::string> all;
    for (const char* name :
         {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile, kPoopTimesFile}) {
      all[name] = Bytes(name);
    }
    return all;
  }
  void WriteFile(const char* name, const std::vector<std::int32_t>& values) {
    std::string bytes(4 * values.size(), '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
      EncodeFixed32(reinterpret_cast<unsigned char*>(bytes.data() + 4 * i), values[i]);
    }
    std::ofstream(HostPath(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  ScopedTempDir folder;
  PosixFileSystem files;
  QtPlatform platform;
  CRavloApp app;
};

class QtProgramTest : public testing::Test {
 protected:
  QtProgramTest() : quitOnLastWindowClosed_(QApplication::quitOnLastWindowClosed()) {
    // Exit closes the main window; no later dialog of this process may see a quit for it.
    QApplication::setQuitOnLastWindowClosed(false);
    ClearSettings();
  }
  ~QtProgramTest() override {
    ApplyNightColours(false);
    ClearSettings();
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
  }

  static void ClearSettings() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tovikka"),
                       QStringLiteral("tovikka"));
    settings.clear();
    settings.sync();
  }

  // A fresh program on an empty data folder, started, shown and active.
  QtProgram& Start() {
    program_.reset();
    program_ = std::make_unique<QtProgram>();
    started_ = program_->Start();
    EXPECT_TRUE(started_);
    return *program_;
  }

  // Set before the first time below is built from local time.
  ScopedTimeZone zone_{"UTC0"};
  // 10:00:00 local time on 9 March 2024.
  const Timestamp t0_ = FromLocalTime(124, 2, 9, 10, 0, 0);
  ScopedTempDir quiet_;
  // The tap sound is looked for in an empty folder, so the taps make no sound.
  ScopedEnvironment environment_{{{"TOVIKKA_SHARE_DIR", quiet_.path()}}};
  ScopedFakeClock clock_{t0_};
  bool started_ = false;

 private:
  bool quitOnLastWindowClosed_;
  std::unique_ptr<QtProgram> program_;
};

}  // namespace tovikka
