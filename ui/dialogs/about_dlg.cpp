/*
 * Ties the about box to its template and centres it over its parent when it opens.
 */
#include "ui/dialogs/about_dlg.h"

#include "res/resource_ids.h"

namespace tovikka {

CAboutDlg::CAboutDlg(WindowSystem& windows) : Dialog(windows, IDD_ABOUTBOX) {}

bool CAboutDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // Without a window there is nothing to centre, and initialisation still succeeds.
  if (window() != nullptr) window()->CenterOverParent();
  return true;
}

}  // namespace tovikka
