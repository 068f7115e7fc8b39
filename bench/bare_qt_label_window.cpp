// The least a Qt program does to show a main window with text in it: a QMainWindow whose one
// child is a QLabel with a line of text, shown, and the event loop. Unlike an empty window it
// pays for loading a font and laying out text, as every window with text must. It ends after
// its first paint the same way the window program does, so the two starts can be timed alike.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/qt/first_paint_exit.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("Time from the start of last Feed: 3:10")));
  tovikka::ExitAfterFirstPaintIfAsked(window);
  window.show();
  return QApplication::exec();
}
