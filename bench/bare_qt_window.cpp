// The least a Qt program does to show a main window: an empty QMainWindow, shown, and the event
// loop. It ends after its first paint the same way the window program does, so the two starts
// can be timed alike.
#include <QApplication>
#include <QMainWindow>

#include "platform/qt/first_paint_exit.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  tovikka::ExitAfterFirstPaintIfAsked(window);
  window.show();
  return QApplication::exec();
}
