// The history window: every entry of one kind as its sentence, newest first; deletes the
// selected entry and writes the whole list into the text file.
//
// The one CHistoryDlg of the document reaches the document's EventStore and holds, for the whole
// run, the flags of the shown kind and the statistics arrays that the graph and the calendar
// share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "log/event_store.h"
#include "platform/dialog.h"
#include "stats/statistics_arrays.h"

namespace tovikka {

class FileSystem;
class WindowSystem;

class CHistoryDlg : public Dialog {
  // A history window alone owns its store; declared before `store`, which may refer to it.
  std::unique_ptr<EventStore> ownStore_;

 public:
  // On the document's store, whose files are `files`.
  CHistoryDlg(WindowSystem& windows, FileSystem& files, EventStore& store);
  // With a store of its own on `files` (a history window alone, in tests and benchmarks).
  CHistoryDlg(WindowSystem& windows, FileSystem& files);

  // The store, with its DataFolder.
  EventStore& store;
  // Which kind the window shows; the history commands set exactly one. All 0 until then.
  std::int32_t showFeeds = 0;
  std::int32_t showPees = 0;
  std::int32_t showPoops = 0;
  // The daily summary or the interval series, whichever was built last.
  StatisticsArrays statistics;

  // The kind the flags select, testing feeds, pees, poops in this order; nullopt when none is set.
  std::optional<EventKind> ShownKind() const;

  bool OnInitDialog() override;
  void DoDataExchange(DataExchange& dx) override;
  void OnCommand(int controlId) override;

  void SetUpRowIcon();
  void FillList();
  void AddRow(const std::string& text, std::int16_t image);
  void OnDelete();
  void ExportText();

 private:
  // The list control while the window is open; nullptr otherwise.
  ListControl* OpenList();

  FileSystem& files_;
  ListControl* list_ = nullptr;
  std::shared_ptr<ImageList> rowImages_;
};

// The three history commands: title, flags, modal showing, title back to "Tovikka".
void ShowHistory(CHistoryDlg& history, EventKind kind);

}  // namespace tovikka
