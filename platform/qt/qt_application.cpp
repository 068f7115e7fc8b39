#include "platform/qt/qt_application.h"

#include <QApplication>

#include "platform/qt/first_paint_exit.h"
#include "platform/qt/first_paint_tap.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/start_style.h"

namespace tovikka {

int RunQtApplication(int argc, char** argv, Application& app) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovikka"));
  // Desktops match the window to its installed desktop entry (and icon) by this name.
  QApplication::setDesktopFileName(QStringLiteral("org.tovikka.Tovikka"));
  InstallStartStyle();
  QtPlatform platform;
  // Benchmarks time a start up to the first painted window through this.
  ExitAfterFirstPaintIfAsked(platform.mainWindow());
  // Tests of an installed program tap it through this.
  TapAfterFirstPaintIfAsked(platform);
  if (!app.InitInstance(platform.windows(), platform.frame())) return 1;
  QApplication::exec();
  app.ExitInstance();
  return 0;
}

}  // namespace tovikka
