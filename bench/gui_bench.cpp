// The window program's costs, offscreen: a start up to the first painted window with its peak
// memory, a tap on a real button, painting the graph and the calendar, opening the history and
// deleting in it. Each is measured against the least Qt itself needs for the same result.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/ravlo_app.h"
#include "app/ravlo_doc.h"
#include "bench/bench_store.h"
#include "bench/bench_table.h"
#include "export/entry_text.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_line.h"
#include "log/event_store.h"
#include "log/event_sync.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/first_paint_exit.h"
#include "platform/qt/qt_list_control.h"
#include "platform/qt/qt_paint_surface.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "stats/daily_summary.h"
#include "stats/interval_series.h"
#include "stats/statistics_arrays.h"
#include "sys/device_paths.h"
#include "sys/posix_file_system.h"
#include "testing/memory_file_system.h"
#include "ui/calendar/calendar_dlg.h"
#include "ui/graph/graph_dlg.h"
#include "ui/history/history_dlg.h"
#include "ui/main/status_line_source.h"

extern char** environ;

namespace tovikka::bench {
namespace {

// One QApplication for every benchmark of this file, made at the first use and kept to the end
// of the process.
void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "tovikka_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// ---- 1. Start to the first painted main window, as whole processes.

// Runs `path` to its end with the first-paint exit asked for; returns the child's peak resident
// memory in kilobytes, or -1 when it could not run or failed.
long RunToFirstPaint(const std::string& path, const std::string& dataFolder) {
  std::vector<std::string> variables = {
      std::string(kExitAfterFirstPaintVariable) + "=1", "TOVIKKA_DATA_DIR=" + dataFolder,
      "TOVIKKA_DOCUMENTS_DIR=" + dataFolder, "TOVIKKA_SHARE_DIR=" TOVIKKA_BENCH_SHARE_DIR};
  for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// Times `path`'s starts; before each, `partner` (the other side of the row's pair) starts once
// untimed, so that the two rows' starts alternate and meet the machine alike (the page cache, the
// clock rate), rather than one row's samples all coming first.
void StartProcess(benchmark::State& state, const std::string& path, const std::string& partner) {
  TempFolder folder;
  {
    // The program starts on a full store, as it would after weeks of use.
    PosixFileSystem files(DataFolderAt(folder.path()));
    EventStore store(files);
    ChooseDataFolder(store);
    Fill(store, kStoreCapacity, 2700);
    SaveAll(store);
  }
  long peak = 0;
  for (auto _ : state) {
    long kilobytes = 0;
    const double fastest = FastestOfThree(
        [&] { kilobytes = std::min(kilobytes, RunToFirstPaint(partner, folder.path())); },
        [&] {
          const long used = RunToFirstPaint(path, folder.path());
          kilobytes = std::min(kilobytes, used);
          peak = std::max(peak, used);
        });
    if (kilobytes < 0) {
      state.SkipWithError("a program of the pair failed");
      return;
    }
    state.SetIterationTime(fastest);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

// The floor is a main window with one line of text: any window with text loads a font.
BENCHMARK_CAPTURE(StartProcess, ours, TOVIKKA_PATH, TOVIKKA_BARE_QT_LABEL_PATH)
    ->Name("gui_start_first_paint/ours")
    ->UseManualTime();
BENCHMARK_CAPTURE(StartProcess, floor, TOVIKKA_BARE_QT_LABEL_PATH, TOVIKKA_PATH)
    ->Name("gui_start_first_paint/floor")
    ->UseManualTime();

// For reference, the earlier floor: an empty main window, which loads no font at all.
BENCHMARK_CAPTURE(StartProcess, ours_vs_empty, TOVIKKA_PATH, TOVIKKA_BARE_QT_PATH)
    ->Name("gui_start_first_paint_vs_empty_window/ours")
    ->UseManualTime();
BENCHMARK_CAPTURE(StartProcess, empty, TOVIKKA_BARE_QT_PATH, TOVIKKA_PATH)
    ->Name("gui_start_first_paint_vs_empty_window/floor")
    ->UseManualTime();

// ---- 2. A tap on the Pee button of the form, up to the pee file written.

void TapOurs(benchmark::State& state) {
  EnsureApplication();
  ::setenv("TOVIKKA_SHARE_DIR", TOVIKKA_BENCH_SHARE_DIR, 1);
  TempFolder folder;
  PosixFileSystem files(DataFolderAt(folder.path()));
  {
    EventStore store(files);
    ChooseDataFolder(store);
    Fill(store, 1000, 2700);
    SaveAll(store);
  }
  QtPlatform platform;
  // A failure would otherwise wait on a message box.
  platform.windows().EnableTestSeam();
  CRavloApp app(files);
  if (!app.InitInstance(platform.windows(), platform.frame())) {
    state.SkipWithError("start");
    return;
  }
  QCoreApplication::processEvents();
  auto* button = qobject_cast<QAbstractButton*>(FindControl(*platform.frame().form(), IDC_PEE));
  if (button == nullptr) {
    state.SkipWithError("no button 1009");
    return;
  }
  EventStore& store = app.document()->history.store;
  // The first tap loads the sound module, once per run: the row measures the taps after it.
  button->click();
  for (auto _ : state) {
    button->click();
    if (store.peeCount >= kStoreCapacity) {
      state.PauseTiming();
      store.peeCount = 1000;
      SaveAll(store);
      state.ResumeTiming();
    }
  }
  struct stat written {};
  const std::string peeFile = std::string(folder.path()) + "/" + kPeeTimesFile;
  if (::stat(peeFile.c_str(), &written) != 0 || written.st_size < 4 + 4 * 1000)
    state.SkipWithError("no pee file");
  if (!platform.windows().messages().empty()) state.SkipWithError("a tap reported a failure");
  QCoreApplication::processEvents();
  app.ExitInstance();
}
BENCHMARK(TapOurs)->Name("gui_tap_pee/ours")->UseRealTime();

void TapFloor(benchmark::State& state) {
  TempFolder folder;
  PosixFileSystem files(DataFolderAt(folder.path()));
  EventStore store(files);
  ChooseDataFolder(store);
  Fill(store, 1000, 2700);
  SaveAll(store);
  for (auto _ : state) {
    RecordThroughChangePath(store, EventKind::kPee);
    if (store.peeCount >= kStoreCapacity) {
      state.PauseTiming();
      store.peeCount = 1000;
      SaveAll(store);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(TapFloor)->Name("gui_tap_pee/floor")->UseRealTime();

// ---- 3. The 90-day graph of 1999 intervals.

// 2000 feeds spread over just under 90 days give 1999 intervals.
struct GraphFixture {
  GraphFixture() : store(files), windows(nullptr), graph(windows) {
    Fill(store, kStoreCapacity, 3880);
    graph.count = BuildIntervalSeries(arrays, 90, store.feedTimes.data(), store.feedCount);
    graph.series = arrays.meanMinutes.data();
    graph.axisCaption = "Time Between Feeds (hours)";
    const DialogTemplate* t = FindDialogTemplate(IDD_GRAPH);
    font = TemplateFont(*t);
    size = ClientSize(*t, BaseUnitsOf(font));
    image = QImage(size, QImage::Format_RGB32);
  }
  MemoryFileSystem files;
  EventStore store;
  StatisticsArrays arrays;
  QtWindowSystem windows;
  CGraphDlg graph;
  QFont font;
  QSize size;
  QImage image;
};

void GraphOurs(benchmark::State& state) {
  EnsureApplication();
  GraphFixture f;
  for (auto _ : state) {
    QPainter painter(&f.image);
    painter.setFont(f.font);
    QtPaintSurface surface(painter, Rect{0, 0, f.size.width(), f.size.height()});
    f.graph.OnPaint(surface);
  }
  state.counters["intervals"] = f.graph.count;
}
BENCHMARK(GraphOurs)->Name("gui_graph_paint_1999/ours")->UseRealTime();

// The same picture with plain QPainter calls: the frame, the grid, the labels, one polyline and
// one filled circle per point, the points placed in advance.
void GraphFloor(benchmark::State& state) {
  EnsureApplication();
  GraphFixture f;
  const int width = f.size.width();
  const int height = f.size.height();
  const int k = f.graph.count;
  const int plotLeft = width * 10 / 100;
  const int plotRight = width * 90 / 100;
  const int plotTop = height * 9 / 100;
  const int plotBottom = height * 92 / 100;
  const int plotHeight = plotBottom - plotTop;
  int largest = f.graph.series[0];
  for (int i = 1; i < k; ++i) largest = std::max(largest, f.graph.series[i]);
  const int top = std::clamp(((largest / 60) / 10 + 1) * 10, 10, 100);
  QPolygon points(k);
  for (int j = 0; j < k; ++j) {
    points[j] = QPoint(plotLeft + j * (plotRight - plotLeft) / k,
                       plotBottom - f.graph.series[k - 1 - j] * plotHeight / 60 / top);
  }
  const QString caption = QString::fromStdString(f.graph.axisCaption);
  std::vector<QString> labels;
  for (int i = 0; i <= 10; ++i) labels.push_back(QString::number(i * top / 10));
  for (auto _ : state) {
    QPainter painter(&f.image);
    painter.setFont(f.font);
    const QFontMetrics metrics(painter.font());
    const int ascent = metrics.ascent();
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(40, 1 + ascent), caption);
    painter.fillRect(QRect(plotLeft, plotTop, plotRight - plotLeft, plotHeight),
                     QColor(200, 200, 200));
    for (int i = 0; i <= 10; ++i) {
      const int y = plotBottom - plotHeight * i / 10;
      painter.drawLine(plotLeft - 3, y, plotRight + 3, y);
    }
    painter.drawLine(plotLeft, plotTop, plotLeft, plotBottom - 1);
    painter.drawLine(plotRight, plotTop, plotRight, plotBottom - 1);
    for (int i = 0; i <= 10; ++i) {
      const int y = plotBottom - plotHeight * i / 10 - (plotHeight / 10) / 3 + ascent;
      painter.drawText(QPoint(2, y), labels[i]);
      painter.drawText(QPoint(plotRight + 5, y), labels[i]);
    }
    const int textY = height * 94 / 100 + ascent;
    painter.drawText(QPoint(width * 65 / 100, textY), QStringLiteral("Newer Data"));
    painter.drawText(QPoint(plotLeft, textY), QStringLiteral("Older Data"));
    painter.drawText(QPoint(width * 45 / 100, textY), QStringLiteral("------>"));
    painter.setPen(Qt::red);
    painter.drawPolyline(points);
    painter.setBrush(Qt::red);
    for (const QPoint& p : points) painter.drawEllipse(QRect(p.x() - 5, p.y() - 5, 9, 9));
  }
}
BENCHMARK(GraphFloor)->Name("gui_graph_paint_1999/floor")->UseRealTime();

// ---- 4. Opening a calendar: the summary, the grid and the first paint.

struct CalendarFixture {
  CalendarFixture() : store(files), windows(nullptr), calendar(windows) {
    Fill(store, kStoreCapacity, 2700);
    const DialogTemplate* t = FindDialogTemplate(IDD_CALENDAR);
    font = TemplateFont(*t);
    size = ClientSize(*t, BaseUnitsOf(font));
  }
  void Paint() {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    QtPaintSurface surface(painter, Rect{0, 0, size.width(), size.height()});
    calendar.PaintCalendar(surface);
  }
  MemoryFileSystem files;
  EventStore store;
  StatisticsArrays arrays;
  QtWindowSystem windows;
  CCalendarDlg calendar;
  QFont font;
  QSize size;
};

void CalendarOurs(benchmark::State& state) {
  EnsureApplication();
  CalendarFixture f;
  for (auto _ : state) {
    BuildDailySummary(f.arrays, 30, f.store.peeCount, f.store.peeTimes.data());
    f.calendar.summaryMeans = f.arrays.meanMinutes.data();
    f.calendar.summaryCounts = f.arrays.intervalCount.data();
    f.calendar.BuildGrid();
    f.Paint();
  }
}
BENCHMARK(CalendarOurs)->Name("gui_calendar_open/ours")->UseRealTime();

void CalendarFloor(benchmark::State& state) {
  EnsureApplication();
  CalendarFixture f;
  BuildDailySummary(f.arrays, 30, f.store.peeCount, f.store.peeTimes.data());
  f.calendar.summaryMeans = f.arrays.meanMinutes.data();
  f.calendar.summaryCounts = f.arrays.intervalCount.data();
  f.calendar.BuildGrid();
  for (auto _ : state) f.Paint();
}
BENCHMARK(CalendarFloor)->Name("gui_calendar_open/floor")->UseRealTime();

// ---- 5. Opening the history of 2000 feeds until its list is filled and drawn.

// Both windows are drawn once with grab() before they close, so both include laying out the rows.
void HistoryOpenOurs(benchmark::State& state) {
  EnsureApplication();
  MemoryFileSystem files;
  QtWindowSystem windows(nullptr);
  windows.EnableTestSeam();
  CHistoryDlg history(windows, files);
  history.store.dataFolder = "\\Program Files\\Tovikka\\";
  Fill(history.store, kStoreCapacity, 2700);
  int rows = 0;
  for (auto _ : state) {
    windows.QueueModal([&rows](QDialog& window, Dialog&) {
      window.grab();
      rows = qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST))->count();
    });
    ShowHistory(history, EventKind::kFeed);
  }
  if (rows != kStoreCapacity) state.SkipWithError("the list was not filled");
}
BENCHMARK(HistoryOpenOurs)->Name("gui_history_open_2000/ours")->UseRealTime();

// A bare dialog of the same size with a QListWidget where the list sits, set to show the same
// rows (16-pixel icons, wrapped sentences), filled with the prepared sentences and one icon.
void HistoryOpenFloor(benchmark::State& state) {
  EnsureApplication();
  MemoryFileSystem files;
  EventStore store(files);
  Fill(store, kStoreCapacity, 2700);
  std::vector<QString> texts;
  for (int i = 0; i < store.feedCount; ++i)
    texts.push_back(QString::fromStdString(EntryText(store, EventKind::kFeed, i)));
  const QIcon icon(SmallIconPixmap(IDI_FEED, QSize(16, 16)));
  const DialogTemplate* t = FindDialogTemplate(IDD_HISTORY);
  const QFont font = TemplateFont(*t);
  const BaseUnits units = BaseUnitsOf(font);
  QRect listRect;
  for (const ControlTemplate& control : t->controls)
    if (control.id == IDC_ENTRY_LIST) listRect = ControlRect(control, units);
  int rows = 0;
  for (auto _ : state) {
    QDialog dialog;
    dialog.setFont(font);
    dialog.setFixedSize(ClientSize(*t, units));
    auto* list = new QListWidget(&dialog);
    list->setGeometry(listRect);
    list->setIconSize(QSize(16, 16));
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString& text : texts) new QListWidgetItem(icon, text, list);
    QTimer::singleShot(0, &dialog, [&] {
      dialog.grab();
      rows = list->count();
      dialog.reject();
    });
    dialog.exec();
  }
  if (rows != kStoreCapacity) state.SkipWithError("the list was not filled");
}
BENCHMARK(HistoryOpenFloor)->Name("gui_history_open_2000/floor")->UseRealTime();

// ---- 6. One deletion in a history of 2000 entries: removal, save and the rows filled again.

// Opens the history of 2000 feeds on real files and runs `step` once per iteration while it is
// open. Between iterations, untimed, the store gets its 2000 entries back, in memory and in the
// files (so the next deletion finds the files as this program last wrote them, not changed by
// "another program"), the rows show them again and pending events run.
template <typename Step>
void WithOpenHistory(benchmark::State& state, Step step) {
  EnsureApplication();
  TempFolder folder;
  PosixFileSystem files(DataFolderAt(folder.path()));
  QtWindowSystem windows(nullptr);
  windows.EnableTestSeam();
  CHistoryDlg history(windows, files);
  ChooseDataFolder(history.store);
  Fill(history.store, kStoreCapacity, 2700);
  SaveAll(history.store);
  const std::array<Timestamp, kStoreCapacity> times = history.store.feedTimes;
  const std::array<std::int32_t, kStoreCapacity> durations = history.store.feedDurations;
  const std::array<BreastSide, kStoreCapacity> breasts = history.store.feedBreasts;
  const std::array<EntryId, kStoreCapacity> ids = history.store.feedIds;
  windows.QueueModal([&](QDialog& window, Dialog&) {
    auto* list = qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST));
    auto* remove = qobject_cast<QAbstractButton*>(FindControl(window, IDC_DELETE));
    for (auto _ : state) {
      step(history, *list, *remove);
      state.PauseTiming();
      EventStore& store = history.store;
      store.feedCount = kStoreCapacity;
      store.feedTimes = times;
      store.feedDurations = durations;
      store.feedBreasts = breasts;
      store.feedIds = ids;
      SaveFeeds(store);
      history.FillList();
      QCoreApplication::processEvents();
      state.ResumeTiming();
    }
  });
  ShowHistory(history, EventKind::kFeed);
  if (!windows.messages().empty()) state.SkipWithError(windows.messages().front().text.c_str());
}

void DeleteOurs(benchmark::State& state) {
  WithOpenHistory(state,
                  [&state](CHistoryDlg& history, QListWidget& list, QAbstractButton& remove) {
                    list.item(0)->setSelected(true);
                    remove.click();
                    if (history.store.feedCount != kStoreCapacity - 1)
                      state.SkipWithError("nothing was deleted");
                  });
}
BENCHMARK(DeleteOurs)->Name("gui_history_delete_2000/ours")->UseRealTime();

void DeleteFloor(benchmark::State& state) {
  WithOpenHistory(state,
                  [](CHistoryDlg& history, QListWidget&, QAbstractButton&) { history.FillList(); });
}
BENCHMARK(DeleteFloor)->Name("gui_history_delete_2000/floor")->UseRealTime();

// ---- The other computer's log grew by one line (a pee): the window's refresh brings its view
// and its status line up to date, as the watcher of events/ has it do. Against a pee recorded
// here, on the same folder, in the same run.
//
// A load vouched for by tovikka.view reads the five files only; the first change or refresh
// after it builds the view from both logs (some 25,000 lines), once. Both halves make that first
// change untimed, so that the row compares a refresh with a tap of a running program and not
// that one-time read spread over as many rounds as the library happens to run.

// The other computer's log in events/ grows by one pee, as its sync tool would bring it.
class OtherComputerPees {
 public:
  explicit OtherComputerPees(TwoComputerYear& year)
      : year_(year),
        seq_(LogState(year.store()).view.Newest().at(year.otherDevice())),
        h_(LogState(year.store()).view.LargestH()) {}
  void Append() {
    Event pee;
    pee.device = year_.otherDevice();
    pee.seq = ++seq_;
    pee.h = h_ = std::max(h_ + 1, std::int64_t{CurrentTime()} * 1000);
    pee.kind = EventKind::kPee;
    pee.seconds = CurrentTime();
    std::ofstream(year_.otherLogPath(), std::ios::app | std::ios::binary) << EncodeEventLine(pee);
  }

 private:
  TwoComputerYear& year_;
  std::uint64_t seq_;
  std::int64_t h_;
};

void SyncRefreshOurs(benchmark::State& state) {
  TwoComputerYear& year = TwoComputerYear::Get();
  EventStore& store = year.store();
  LoadStore(store);
  StatusLineSource source(store);
  source.CurrentStatus(0, true);
  OtherComputerPees other(year);
  other.Append();
  source.CurrentStatus(0, true);  // the view built from the logs, once
  for (auto _ : state) {
    state.PauseTiming();
    other.Append();
    state.ResumeTiming();
    const StatusReport report = source.CurrentStatus(0, true);
    benchmark::DoNotOptimize(report.parts.size());
  }
  if (LogState(store).arrivedFrom.empty()) state.SkipWithError("nothing arrived");
}
BENCHMARK(SyncRefreshOurs)->Name("sync_refresh/ours")->UseRealTime();

void SyncRefreshFloor(benchmark::State& state) {
  EventStore& store = TwoComputerYear::Get().store();
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPee);  // the view built from the logs, once
  for (auto _ : state) RecordThroughChangePath(store, EventKind::kPee);
}
BENCHMARK(SyncRefreshFloor)->Name("sync_refresh/floor")->UseRealTime();

}  // namespace
}  // namespace tovikka::bench
