// The calendar window: the last five weeks of one kind, Sunday to Saturday, the current week at
// the bottom, each day up to today with its mean interval and its count.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "log/event_store.h"
#include "platform/dialog.h"

namespace tovikka {

class CHistoryDlg;
class WindowSystem;

class CCalendarDlg : public Dialog {
 public:
  explicit CCalendarDlg(WindowSystem& windows);

  // Set by the calendar command before each opening; the arrays belong to CHistoryDlg.
  const std::int32_t* summaryMeans = nullptr;
  const std::int32_t* summaryCounts = nullptr;

  // Cells indexed column * 7 + row; rows 0 to 4 are used.
  std::array<std::int32_t, 49> cellDay{};
  std::array<std::int32_t, 49> cellMean{};
  std::array<std::int32_t, 49> cellCount{};
  std::array<char, 49> cellCode{};
  std::array<std::int32_t, 49> cellUpToToday{};
  std::array<std::int32_t, 49> cellIsToday{};
  std::string heading;

  bool OnInitDialog() override;
  bool PaintsClientArea() const override { return true; }
  void OnPaint(PaintSurface& surface) override;

  void BuildGrid();
  void PaintCalendar(PaintSurface& surface) const;
};

// The three calendar commands: "Feed Calendar" and so on while open, "Tovikka" after.
void ShowCalendar(CCalendarDlg& calendar, CHistoryDlg& history, EventKind kind);

}  // namespace tovikka
