// View > Keyboard Shortcuts...: the single keys of the main window and the breast dialog. Made
// afresh for each showing, like the about box.
#pragma once

#include "platform/dialog.h"

namespace tovikka {

class CKeyboardShortcutsDlg : public Dialog {
 public:
  explicit CKeyboardShortcutsDlg(WindowSystem& windows);

  // Centres the list over the main window.
  bool OnInitDialog() override;
};

}  // namespace tovikka
