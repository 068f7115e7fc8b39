// The window program: answers --version and --help, or builds the application object and hands
// it to the platform, which runs its start routine and the message loop.
#include <iostream>

#include "app/program_options.h"
#include "app/ravlo_app.h"
#include "platform/qt/qt_application.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = tovikka::AnswerProgramOption(argc, argv, std::cout))
    return *status;
  tovikka::CRavloApp app;
  return tovikka::RunQtApplication(argc, argv, app);
}
