// The dialogs of the document, as the tracker screen and its commands reach them. The document
// (app/ravlo_doc.h) owns them for the whole run; CHistoryDlg also carries the EventStore.
#pragma once

namespace tovikka {

class CBreastDlg;
class CCalendarDlg;
class CClearAllDlg;
class CDirectionsDlg;
class CGraphDlg;
class CHistoryDlg;

struct DocumentDialogs {
  CDirectionsDlg& directions;
  CHistoryDlg& history;
  CGraphDlg& graph;
  CClearAllDlg& clearAll;
  CCalendarDlg& calendar;
  CBreastDlg& breast;
};

}  // namespace tovikka
