/*
 * Builds the main window, then the window system and frame host that work on it, and sets the
 * application-wide window icon if one loads.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "res/resources.h"

namespace tovikka {

QtPlatform::QtPlatform()
    : mainWindow_(std::make_unique<QMainWindow>()),
      windows_(std::make_unique<QtWindowSystem>(mainWindow_.get())),
      frame_(std::make_unique<QtFrameHost>(*mainWindow_, *windows_)) {
  mainWindow_->setObjectName(QStringLiteral("mainFrame"));
  if (const char* const* xpm = IconXpm(IDR_MAINFRAME)) {
    const QPixmap icon(xpm);
    // XPM data that cannot be parsed gives a null pixmap; the icon then stays unset.
    if (!icon.isNull()) QApplication::setWindowIcon(QIcon(icon));
  }
}

QtPlatform::~QtPlatform() = default;

}  // namespace tovikka
