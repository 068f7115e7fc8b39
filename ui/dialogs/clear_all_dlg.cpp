/*
 * Supplies only the template; the buttons and the result are left to Dialog.
 */
#include "ui/dialogs/clear_all_dlg.h"

#include "res/resource_ids.h"

namespace tovikka {

CClearAllDlg::CClearAllDlg(WindowSystem& windows) : Dialog(windows, IDD_CLEAR_ALL) {}

}  // namespace tovikka
