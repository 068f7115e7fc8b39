// The four numbered usage notes, closed with "Close".
#pragma once

#include "platform/dialog.h"

namespace tovikka {

class CDirectionsDlg : public Dialog {
 public:
  explicit CDirectionsDlg(WindowSystem& windows);
};

}  // namespace tovikka
