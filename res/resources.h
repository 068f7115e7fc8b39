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

const MenuResource& MainMenu();            // menu 128
const ToolbarResource& MainToolbar();      // toolbar 128
const std::vector<Accelerator>& MainAccelerators();  // accelerator table 128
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
