// The breast choice asked at the end of a feed: three radio buttons and OK. The document keeps
// one for the whole run, so the side confirmed last is the one offered next time.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace tovikka {

class CBreastDlg : public Dialog {
 public:
  explicit CBreastDlg(WindowSystem& windows);

  // The index of the checked radio button, which is also the BreastSide code: 0 both, 1 right,
  // 2 left. Only OK changes it; a cancel keeps the earlier choice.
  std::int32_t side = 0;

  void DoDataExchange(DataExchange& dx) override;
};

}  // namespace tovikka
