// The about box: name, version and the makers' credits. Made afresh for each showing.
#pragma once

#include "platform/dialog.h"

namespace tovikka {

class CAboutDlg : public Dialog {
 public:
  explicit CAboutDlg(WindowSystem& windows);

  // Centres the box over the main window.
  bool OnInitDialog() override;
};

}  // namespace tovikka
