/*
 * Redirects only a device path that equals the export's exactly, character for character; any
 * other is passed on.
 */
#include "cli/export_redirect.h"

#include "sys/posix_file_system.h"

namespace tovikka {

std::unique_ptr<TextStream> ExportRedirect::OpenText(const std::string& devicePath) {
  if (devicePath != exportDevicePath_) return base_.OpenText(devicePath);
  if (!hostFile_) return posix_.OpenReplacingText(devicePath);
  return OpenReplacingTextStream(devicePath, *hostFile_);
}

// Must choose as OpenText does, so that the path reported is the file being replaced.
std::string ExportRedirect::HostPath(const std::string& devicePath) const {
  return devicePath == exportDevicePath_ && hostFile_ ? *hostFile_ : posix_.HostPath(devicePath);
}

}  // namespace tovikka
