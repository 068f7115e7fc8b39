// The confirmation before all stored events are erased: 1 for "Yes. Delete All Data" (the
// default button), 2 for "No. Do NOT Delete" or any cancel.
#pragma once

#include "platform/dialog.h"

namespace tovikka {

class CClearAllDlg : public Dialog {
 public:
  explicit CClearAllDlg(WindowSystem& windows);
};

}  // namespace tovikka
