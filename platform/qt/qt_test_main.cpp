// The Qt tests need one QApplication for the whole run, made before any widget; this main
// replaces the one that gtest_main would give.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QSettings>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the binary outside CTest's environment; without a display it must still
  // start.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window's settings go to a folder of this run, never to the user's own.
  char pattern[] = "/tmp/tovikka-settings-XXXXXX";
  const char* settings = mkdtemp(pattern);
  if (settings == nullptr) return 1;
  qputenv("XDG_CONFIG_HOME", settings);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLocal8Bit(settings));
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(settings, ignored);
  return result;
}
