// The interval graph window: the series as red points joined by a red line on a grey grid,
// oldest interval at the left, the vertical axis in hours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "log/event_store.h"
#include "platform/dialog.h"

namespace tovikka {

class CHistoryDlg;
class WindowSystem;

class CGraphDlg : public Dialog {
 public:
  explicit CGraphDlg(WindowSystem& windows);

  // Set by the command before each opening; the series belongs to CHistoryDlg.
  const std::int32_t* series = nullptr;
  std::int32_t count = 0;
  std::string axisCaption;

  bool OnInitDialog() override;
  bool PaintsClientArea() const override { return true; }
  void OnPaint(PaintSurface& surface) override;

 private:
  // The point buffer holds one point per interval of a full series, and one to spare.
  static constexpr std::int32_t kGraphPoints = 2000;
  // Filled during painting, in client pixels, oldest interval first.
  std::array<Point, kGraphPoints> points_{};
};

// The fifteen graph commands: "Feeds Over 2 Days" and so on while open, "Tovikka" after.
void ShowIntervalGraph(CGraphDlg& graph, CHistoryDlg& history, EventKind kind, std::int32_t days);

}  // namespace tovikka
