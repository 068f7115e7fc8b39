// The window program: builds the application object and hands it to the platform, which runs
// its start routine and the message loop.
#include "app/ravlo_app.h"
#include "platform/qt/qt_application.h"

int main(int argc, char** argv) {
  tovikka::CRavloApp app;
  return tovikka::RunQtApplication(argc, argv, app);
}
