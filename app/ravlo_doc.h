// The document: the EventStore of the whole run, which every screen reaches by reference, and
// one long-lived instance of every dialog of the program, built in this order and destroyed in
// the reverse one. The data files are reached through the document's FileSystem.
#pragma once

#include <memory>

#include "sys/file_system.h"
#include "ui/calendar/calendar_dlg.h"
#include "ui/dialogs/breast_dlg.h"
#include "ui/dialogs/clear_all_dlg.h"
#include "ui/dialogs/directions_dlg.h"
#include "ui/graph/graph_dlg.h"
#include "ui/history/history_dlg.h"
#include "ui/main/document_dialogs.h"

namespace tovikka {

class WindowSystem;

class CRavloDoc {
 public:
  // Files on this machine, under the mount table of the environment.
  explicit CRavloDoc(WindowSystem& windows);
  // Files in `files`, which outlives the document (tests).
  CRavloDoc(WindowSystem& windows, FileSystem& files);
  CRavloDoc(const CRavloDoc&) = delete;
  CRavloDoc& operator=(const CRavloDoc&) = delete;

  DocumentDialogs Dialogs();
  // The framework's new-document step: all persistence belongs to the data files, and the
  // view's initial update loads the store itself, so there is nothing to do here.
  bool OnNewDocument() { return true; }

 private:
  // Declared before the dialogs: CHistoryDlg keeps a reference to the file system.
  std::unique_ptr<FileSystem> ownFiles_;
  FileSystem& files_;

 public:
  // The store of the whole run; every screen works on it (declared before the dialogs).
  EventStore store;
  CDirectionsDlg directions;
  CHistoryDlg history;
  CGraphDlg graph;
  CClearAllDlg clearAll;
  CCalendarDlg calendar;
  CBreastDlg breast;
};

}  // namespace tovikka
