#include "platform/qt/sound_module.h"

#include <QLibrary>

#include "sys/program_location.h"
#include "tovikka_install_layout.h"

namespace tovikka {

std::string SoundModulePathBesideProgram() {
  const std::string folder = FolderBesideProgram(ProgramLocation(), kModuleFolderFromProgram);
  return folder.empty() ? std::string() : folder + "/" + kSoundModuleName;
}

std::unique_ptr<TapSoundPlayer> LoadTapSoundPlayer(const std::string& path) {
  if (path.empty()) return nullptr;
  QLibrary module(QString::fromStdString(path));
  // The player's code lives in the module: it must never be unloaded under it.
  auto create =
      reinterpret_cast<NewTapSoundPlayerFunction>(module.resolve(kNewTapSoundPlayerSymbol));
  if (create == nullptr) return nullptr;
  return std::unique_ptr<TapSoundPlayer>(create());
}

}  // namespace tovikka
