#include "app/main_frame.h"

#include "platform/frame_host.h"
#include "res/resources.h"

namespace tovikka {

std::vector<std::string> LoadTooltips() {
  // The two menu-bar titles take the first two texts, so the six buttons get the last six.
  const int ids[] = {IDS_FEED_HISTORY, IDS_FEED_HISTORY, IDS_FEED_HISTORY,  IDS_PEE_HISTORY,
                     IDS_POOP_HISTORY, IDS_FEED_GRAPH,   IDS_FEED_CALENDAR, IDS_UNDO};
  std::vector<std::string> tooltips;
  for (int id : ids) {
    std::string text = LoadResourceString(id);
    if (text.size() > kTooltipMaxLength) text.resize(kTooltipMaxLength);
    tooltips.push_back(std::move(text));
  }
  return tooltips;
}

int CMainFrame::OnCreate() {
  tooltips_ = LoadTooltips();
  if (!host_.CreateCommandBar(MainMenu(), MainToolbar(), tooltips_)) return -1;
  // The additions go after the View menu's own entries, which stay as they are.
  host_.AppendMenuItems(1, ViewMenuAdditions());
  host_.LoadAccelerators(MainAccelerators());
  return 0;
}

}  // namespace tovikka
