// Resource, control and command ids of the program.
#pragma once

namespace tovikka {

// Dialog templates and the form.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_TOVIKKA_FORM = 101;
inline constexpr int IDD_DIRECTIONS = 130;
inline constexpr int IDD_CALENDAR = 131;
inline constexpr int IDD_GRAPH = 132;
inline constexpr int IDD_HISTORY = 133;
inline constexpr int IDD_CLEAR_ALL = 135;
inline constexpr int IDD_BREAST = 141;
inline constexpr int IDD_KEYBOARD_SHORTCUTS = 150;

// Menu, toolbar, accelerators, application icon and document template share 128.
inline constexpr int IDR_MAINFRAME = 128;

// Row icons of the history list.
inline constexpr int IDI_FEED = 137;
inline constexpr int IDI_PEE = 139;
inline constexpr int IDI_POOP = 140;

// Controls.
inline constexpr int IDC_START_FEED = 1002;
inline constexpr int IDC_DELETE = 1004;
inline constexpr int IDC_SAVE_TEXT = 1005;
inline constexpr int IDC_ENTRY_LIST = 1006;
inline constexpr int IDC_BOTH_BREASTS = 1007;
inline constexpr int IDC_END_FEED = 1008;      // the form's END of Feed button
inline constexpr int IDC_RIGHT_BREAST = 1008;  // the breast dialog's second radio button
inline constexpr int IDC_PEE = 1009;
inline constexpr int IDC_POOP = 1010;
inline constexpr int IDC_FEED_INTERVAL = 1011;
inline constexpr int IDC_FEED_COUNT = 1012;
inline constexpr int IDC_PEE_INTERVAL = 1013;
inline constexpr int IDC_PEE_COUNT = 1014;
inline constexpr int IDC_POOP_INTERVAL = 1015;
inline constexpr int IDC_POOP_COUNT = 1016;
inline constexpr int IDC_LEFT_BREAST = 1017;

// Commands of the File menu.
inline constexpr int ID_UNDO_LAST_ENTRY = 32773;
inline constexpr int ID_CLEAR_ALL = 32778;
inline constexpr int ID_DIRECTIONS = 32771;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
// File > Save Report as PDF..., after the File menu's own commands.
inline constexpr int ID_SAVE_REPORT_PDF = 32840;

// Framework commands named by the accelerators.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;

// Commands of the View menu: histories.
inline constexpr int ID_FEED_HISTORY = 32775;
inline constexpr int ID_PEE_HISTORY = 32789;
inline constexpr int ID_POOP_HISTORY = 32790;

// Graphs, by kind and days.
inline constexpr int ID_FEED_GRAPH_1 = 32805;
inline constexpr int ID_FEED_GRAPH_2 = 32800;
inline constexpr int ID_FEED_GRAPH_7 = 32799;
inline constexpr int ID_FEED_GRAPH_30 = 32776;
inline constexpr int ID_FEED_GRAPH_90 = 32779;
inline constexpr int ID_PEE_GRAPH_1 = 32806;
inline constexpr int ID_PEE_GRAPH_2 = 32802;
inline constexpr int ID_PEE_GRAPH_7 = 32801;
inline constexpr int ID_PEE_GRAPH_30 = 32788;
inline constexpr int ID_PEE_GRAPH_90 = 32780;
inline constexpr int ID_POOP_GRAPH_1 = 32807;
inline constexpr int ID_POOP_GRAPH_2 = 32804;
inline constexpr int ID_POOP_GRAPH_7 = 32803;
inline constexpr int ID_POOP_GRAPH_30 = 32781;
inline constexpr int ID_POOP_GRAPH_90 = 32782;

// Calendars.
inline constexpr int ID_FEED_CALENDAR = 32777;
inline constexpr int ID_PEE_CALENDAR = 32794;
inline constexpr int ID_POOP_CALENDAR = 32795;

// View, after the calendars: the status line, night colours, the feed reminder and the list of
// keys.
inline constexpr int ID_VIEW_STATUS_LINE = 32830;
inline constexpr int ID_VIEW_NIGHT_COLOURS = 32831;
inline constexpr int ID_FEED_REMINDER_OFF = 32832;
inline constexpr int ID_FEED_REMINDER_2_00 = 32833;
inline constexpr int ID_FEED_REMINDER_2_30 = 32834;
inline constexpr int ID_FEED_REMINDER_3_00 = 32835;
inline constexpr int ID_FEED_REMINDER_3_30 = 32836;
inline constexpr int ID_FEED_REMINDER_4_00 = 32837;
inline constexpr int ID_KEYBOARD_SHORTCUTS = 32838;

// Tooltip strings of the command bar.
inline constexpr int IDS_FEED_HISTORY = 65008;
inline constexpr int IDS_FEED_GRAPH = 65009;
inline constexpr int IDS_FEED_CALENDAR = 65010;
inline constexpr int IDS_UNDO = 65011;
inline constexpr int IDS_PEE_HISTORY = 65012;
inline constexpr int IDS_POOP_HISTORY = 65013;
inline constexpr int IDS_DOC_TEMPLATE = 128;

}  // namespace tovikka
