/*
 * Builds the five-week grid and opens it for one kind of event. ShowCalendar summarises that
 * kind's times into arrays owned by the history dialog, points the calendar at them and runs the
 * modal; initialisation then fills the cells, which painting only reads. The three kinds share
 * those arrays, so the summary must be rebuilt before each opening.
 */
#include "ui/calendar/calendar_dlg.h"

#include <cstdint>
#include <string>

#include "platform/window_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "stats/daily_summary.h"
#include "stats/number_text.h"
#include "sys/clock.h"
#include "sys/local_time.h"
#include "ui/history/history_dlg.h"

namespace tovikka {

namespace {

constexpr std::uint32_t kDaySeconds = 86400;
constexpr std::uint32_t kWeekSeconds = 604800;
constexpr std::uint32_t kFourWeeksSeconds = 2419200;
// Cells kCalendarSummaryDays (30) or more days back show no data: the summary's last slot is
// never shown.
constexpr std::int32_t kShownDays = kCalendarSummaryDays;

// Instants step by whole 86,400-second periods in the clock's 32-bit arithmetic, which wraps.
Timestamp Offset(Timestamp base, std::uint32_t back, std::uint32_t forward) {
  // Unsigned arithmetic keeps the wrap defined; overflow in a signed type would be undefined
  // behaviour.
  return static_cast<Timestamp>(static_cast<std::uint32_t>(base) - back + forward);
}

std::string DateText(Timestamp t) {
  const LocalTime local = ToLocalTime(t);
  return MonthName(local.month + 1) + " " + FormatInt(local.day) + ", " +
         FormatInt(local.year + 1900);
}

}  // namespace

CCalendarDlg::CCalendarDlg(WindowSystem& windows) : Dialog(windows, IDD_CALENDAR) {}

bool CCalendarDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  BuildGrid();
  // The colours and the blue brush of today's frame are plain values handed to the surface at
  // each paint, so an opening leaves no drawing resource behind.
  return true;
}

void CCalendarDlg::OnPaint(PaintSurface& surface) { PaintCalendar(surface); }

void CCalendarDlg::BuildGrid() {
  const Timestamp now = CurrentTime();
  const LocalTime today = ToLocalTime(now);
  const std::uint32_t weekday = static_cast<std::uint32_t>(today.weekday);
  // Goes back to this week's Sunday and four weeks more, keeping the time of day: Wednesday 9
  // April is weekday 3, so 31 days back gives 9 March.
  const Timestamp start = Offset(now, weekday * kDaySeconds + kFourWeeksSeconds, 0);

  for (std::uint32_t column = 0; column < 7; ++column) {
    for (std::uint32_t row = 0; row < 5; ++row) {
      const std::size_t cell = column * 7 + row;
      const Timestamp t = Offset(start, 0, column * kDaySeconds + row * kWeekSeconds);
      const LocalTime local = ToLocalTime(t);
      cellDay[cell] = local.day;
      cellUpToToday[cell] =
          static_cast<std::uint32_t>(t) <= static_cast<std::uint32_t>(now) ? 1 : 0;
      // For a day ahead the subtraction wraps to a huge value, so tomorrow gives 49709 periods
      // back and fails the limit below without a test of its own.
      const std::uint32_t elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(t);
      const std::int32_t back = static_cast<std::int32_t>(elapsed / kDaySeconds);
      if (back < kShownDays && summaryMeans != nullptr && summaryCounts != nullptr) {
        cellMean[cell] = summaryMeans[back];
        cellCount[cell] = summaryCounts[back];
        // The mean alone decides: intervals averaging under a minute leave the day grey though its
        // count is still kept.
        cellCode[cell] = summaryMeans[back] > 0 ? 'e' : 'g';
      } else {
        cellMean[cell] = 0;
        cellCount[cell] = 0;
        cellCode[cell] = 'g';
      }
      // Compares calendar dates, not periods, so when summer time ends two cells can both be
      // marked as today.
      cellIsToday[cell] =
          local.year == today.year && local.month == today.month && local.day == today.day ? 1 : 0;
    }
  }

  // The bottom-right cell, 34 days after the start: 9 March leads to 12 April.
  const Timestamp last = Offset(start, 0, 6 * kDaySeconds + 4 * kWeekSeconds);
  heading = DateText(start) + " to " + DateText(last);
}

void ShowCalendar(CCalendarDlg& calendar, CHistoryDlg& history, EventKind kind) {
  WindowSystem& windows = calendar.windows();
  const EventStore& store = history.store;
  const char* title = "Feed Calendar";
  const Timestamp* times = store.feedTimes.data();
  std::int32_t entries = store.feedCount;
  if (kind == EventKind::kPee) {
    title = "Pee Calendar";
    times = store.peeTimes.data();
    entries = store.peeCount;
  } else if (kind == EventKind::kPoop) {
    title = "Poop Calendar";
    times = store.poopTimes.data();
    entries = store.poopCount;
  }

  windows.SetMainTitle(title);
  BuildDailySummary(history.statistics, kCalendarSummaryDays, entries, times);
  calendar.summaryMeans = history.statistics.meanMinutes.data();
  calendar.summaryCounts = history.statistics.intervalCount.data();
  calendar.DoModal();
  // DoModal returns only once the calendar has closed, so one call here restores the title
  // whatever the result.
  windows.SetMainTitle(kMainWindowTitle);
}

}  // namespace tovikka
