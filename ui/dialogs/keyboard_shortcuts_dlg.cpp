/*
 * Ties the shortcut list to its template and centres it over its parent when it opens.
 */
#include "ui/dialogs/keyboard_shortcuts_dlg.h"

#include "res/resource_ids.h"

namespace tovikka {

CKeyboardShortcutsDlg::CKeyboardShortcutsDlg(WindowSystem& windows)
    : Dialog(windows, IDD_KEYBOARD_SHORTCUTS) {}

bool CKeyboardShortcutsDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // The base class initialises first; with no window the centring is skipped.
  if (window() != nullptr) window()->CenterOverParent();
  return true;
}

}  // namespace tovikka
