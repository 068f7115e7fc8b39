/*
 * Supplies only the template; closing and the result are left to Dialog.
 */
#include "ui/dialogs/directions_dlg.h"

#include "res/resource_ids.h"

namespace tovikka {

CDirectionsDlg::CDirectionsDlg(WindowSystem& windows) : Dialog(windows, IDD_DIRECTIONS) {}

}  // namespace tovikka
