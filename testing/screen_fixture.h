// A tracker screen on the scripted platform, built as the document builds it, for the tests of
// the screen and its commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/command_dispatch.h"
#include "platform/fake/fake_frame_host.h"
#include "platform/fake/fake_window_system.h"
#include "res/resource_ids.h"
#include "sys/coding.h"
#include "sys/file_system.h"
#include "testing/memory_file_system.h"
#include "ui/calendar/calendar_dlg.h"
#include "ui/dialogs/breast_dlg.h"
#include "ui/dialogs/clear_all_dlg.h"
#include "ui/dialogs/directions_dlg.h"
#include "ui/graph/graph_dlg.h"
#include "ui/history/history_dlg.h"
#include "ui/main/command_table.h"
#include "ui/main/ravlo_view.h"

namespace tovikka {

inline const std::string kDataFolder = "\\Program Files\\Tovikka\\";

struct Screen {
  explicit Screen(FileSystem& files)
      : history(windows, files),
        view(windows, DocumentDialogs{directions, history, graph, clearAll, calendar, breast}),
        frame(windows),
        table(view) {
    frame.CreateView(view);
    frame.AddCommandTarget(&table);
    // As the application does: a wait for another program's lock shows the busy cursor.
    SetLockWaitNotice([this](bool waiting) { windows.SetBusyCursor(waiting); });
    RunCommand(windows, [&] { view.OnInitialUpdate(); });
  }
  ~Screen() { SetLockWaitNotice(nullptr); }

  EventStore& store() { return history.store; }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int id = IDC_FEED_INTERVAL; id <= IDC_POOP_COUNT; ++id)
      labels.push_back(frame.FormText(id));
    return labels;
  }

  FakeWindowSystem windows;
  CDirectionsDlg directions{windows};
  CHistoryDlg history;
  CGraphDlg graph{windows};
  CClearAllDlg clearAll{windows};
  CCalendarDlg calendar{windows};
  CBreastDlg breast{windows};
  CRavloView view;
  FakeFrameHost frame;
  CommandTable table;
};

// A data file's bytes as 32-bit little-endian values.
inline std::vector<std::int32_t> FileValues(const MemoryFileSystem& files, const char* name) {
  const MemoryFileSystem::Bytes bytes = files.Contents(kDataFolder + name);
  std::vector<std::int32_t> values;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) values.push_back(DecodeFixed32(&bytes[i]));
  if (bytes.size() % 4 != 0) values.push_back(-999999);  // marks a torn value
  return values;
}

inline MemoryFileSystem::Bytes ToBytes(const std::vector<std::int32_t>& values) {
  MemoryFileSystem::Bytes bytes(4 * values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EncodeFixed32(&bytes[4 * i], values[i]);
  return bytes;
}

}  // namespace tovikka
