// The program's resources as data: dialog templates, the menu, the toolbar, the accelerators,
// the string table and the pictures, all drawn or written by the project.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/frame_host.h"
#include "res/resource_ids.h"

namespace tovikka {

// nullptr for an unknown id.
const DialogTemplate* FindDialogTemplate(int id);
// The keys of a template's window (empty for most).
const std::vector<TemplateKey>& TemplateKeys(int templateId);

const MenuResource& MainMenu();                      // menu 128
const ToolbarResource& MainToolbar();                // toolbar 128
const std::vector<Accelerator>& MainAccelerators();  // accelerator table 128
// The View menu's later entries (keys, status line, night colours, reminder), behind a separator.
const std::vector<MenuItem>& ViewMenuAdditions();

// View > Feed Reminder: each entry and the seconds after the start of a feed that it reminds
// (0: off).
struct FeedReminderChoice {
  int commandId = 0;
  int seconds = 0;
};
const std::vector<FeedReminderChoice>& FeedReminderChoices();
// The string table; empty for an unknown id.
std::string LoadResourceString(int id);

// Pictures in XPM form (Qt reads them directly): 32 x 32, 16 colours. nullptr when unknown.
const char* const* IconXpm(int iconId);
// The toolbar's six 16 x 16 images side by side (96 x 16).
const char* const* ToolbarXpm();

// The device path of the tap sound.
inline constexpr const char* kTapSoundPath = "\\Windows\\hwandsw.wav";
// The main window's title, and the title that every window gives back when it closes.
inline constexpr const char* kMainWindowTitle = "Tovikka";

}  // namespace tovikka
