#include "platform/qt/qt_application.h"

#include <QApplication>

#include "platform/qt/qt_platform.h"

namespace tovikka {

int RunQtApplication(int argc, char** argv, Application& app) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovikka"));
  QtPlatform platform;
  if (!app.InitInstance(platform.windows(), platform.frame())) return 1;
  QApplication::exec();
  app.ExitInstance();
  return 0;
}

}  // namespace tovikka
