// Dialog templates as data: size in dialog units, font and controls, as the resources list them.
// The platform builds real widgets from them; no screen positions a widget itself.
#pragma once

#include <string>
#include <vector>

namespace tovikka {

enum class ControlKind {
  kPushButton,
  kDefaultPushButton,
  kStaticText,
  kGroupBox,
  kRadioButton,  // consecutive radio buttons form one group; the first starts it
  kListView,     // small-icon mode, single selection, no sorting
  kIcon,         // shows the icon resource named by `iconId`
};

// Control ids of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::kStaticText;
  std::string text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool multiLine = false;
  int iconId = 0;
};

// A key without modifiers that acts on a control while its window is active: it presses a push
// button as a click does, or checks a radio button.
struct TemplateKey {
  char key = 0;  // an upper-case letter or a digit
  int controlId = 0;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0;   // dialog units
  int height = 0;  // dialog units
  std::string fontName;
  int fontSize = 8;
  bool systemMenu = false;  // a close box in the caption
  std::vector<ControlTemplate> controls;
};

}  // namespace tovikka
