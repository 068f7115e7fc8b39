/*
 * Links the checked radio button and side through one data exchange, with IDC_BOTH_BREASTS as
 * index 0.
 */
#include "ui/dialogs/breast_dlg.h"

#include "res/resource_ids.h"

namespace tovikka {

CBreastDlg::CBreastDlg(WindowSystem& windows) : Dialog(windows, IDD_BREAST) {}

void CBreastDlg::DoDataExchange(DataExchange& dx) { DdxRadio(dx, IDC_BOTH_BREASTS, side); }

}  // namespace tovikka
