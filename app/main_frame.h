// The main frame: the command bar with menu 128, toolbar 128, the close adornment and the
// tooltip texts, and the accelerator table 128.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovikka {

class FrameHost;

// Each tooltip is taken into a buffer of 256 characters, of which at most 254 are used.
inline constexpr std::size_t kTooltipMaxLength = 254;

class CMainFrame {
 public:
  explicit CMainFrame(FrameHost& host) : host_(host) {}

  // The frame's create handler: loads the tooltips, builds the command bar and loads the
  // accelerators. Returns 0, or -1 when the bar could not be built.
  int OnCreate();

  // The bar's items in order: the two menu-bar titles, then the six toolbar buttons.
  const std::vector<std::string>& tooltips() const { return tooltips_; }

 private:
  FrameHost& host_;
  std::vector<std::string> tooltips_;
};

// The eight tooltip texts from the string table, in the order of the bar's items.
std::vector<std::string> LoadTooltips();

}  // namespace tovikka
