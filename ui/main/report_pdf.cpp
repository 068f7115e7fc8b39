#include "ui/main/report_pdf.h"

#include <memory>
#include <optional>
#include <sstream>

#include "export/iso_time.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/change_path.h"
#include "platform/report_page.h"
#include "platform/window_system.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "sys/file_error.h"
#include "sys/file_system.h"
#include "ui/graph/graph_dlg.h"

namespace tovikka {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The documents folder's host path of `fileName`, or the bare name when it has none.
std::string InDocuments(const EventStore& store, const std::string& fileName) {
  const std::string host = store.files().HostPath("\\My Documents\\" + fileName);
  return host.empty() ? fileName : host;
}

}  // namespace

std::string SuggestedReportFileName(Timestamp now) {
  return "Tovikka report " + IsoLocalDate(now) + ".pdf";
}

void SaveReportAsPdf(EventStore& store, WindowSystem& windows) {
  const Timestamp now = CurrentTime();
  const std::optional<std::string> path = windows.AskSaveFileName(
      "Save Report as PDF", InDocuments(store, SuggestedReportFileName(now)), "PDF files (*.pdf)");
  if (!path) return;

  // The archive is read after its snapshot's lock is let go, as it goes: no other program waits
  // for the report, and memory stays bounded whatever the archive's size.
  std::optional<Report> read;
  try {
    ArchiveSnapshot archive = OpenArchiveUnderLock(store);
    read = BuildReport(store, archive, kPdfReportDays, now);
  } catch (const FileError& error) {
    // The lists alone still make a report; the page says nothing false about what it left out.
    windows.MessageBox(error.Message(), MB_OK);
  }
  const Report report = read ? std::move(*read) : BuildReport(store, {}, kPdfReportDays, now);

  // The graph window paints the page's picture, from the feeds of the same days.
  auto statistics = std::make_unique<StatisticsArrays>();
  CGraphDlg graph(windows);
  graph.axisCaption = "Time Between Feeds (hours)";
  graph.series = statistics->meanMinutes.data();
  graph.count =
      BuildIntervalSeries(*statistics, kPdfReportDays, store.feedTimes.data(), store.feedCount);

  ReportPage page;
  page.title = "Tovikka report " + report.from + " to " + report.to;
  page.tableLines = LinesOf(FormatReportTable(report));
  page.paintPicture = [&graph](PaintSurface& surface) { graph.OnPaint(surface); };
  std::string error;
  if (!windows.WriteReportPdf(*path, page, &error)) windows.MessageBox(error, MB_OK);
}

}  // namespace tovikka
