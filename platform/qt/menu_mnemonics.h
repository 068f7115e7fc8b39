// Keyboard access to the menus: every title and entry gets a mnemonic letter ("&File"), chosen
// here so that the menu's texts stay as the resources give them. The style decides whether the
// letter shows underlined; accessibility strips the marker from the names it reads.
#pragma once

#include <QList>
#include <QString>
#include <string>

class QAction;

namespace tovikka {

// Gives each action of one menu level that has none yet a letter of its own, case-insensitive,
// in texts where a literal '&' stands doubled (LiteralMenuText),
// preferring the first letter of a word, then any letter or digit; when all of its letters are
// taken, it shares its first one. Recurses into the sub-menus.
void AssignMnemonics(const QList<QAction*>& actions);

// A resource text as a menu entry's text: its '&' is a character, not a marker.
inline QString LiteralMenuText(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The text without its mnemonic marker ("&&" stays one "&"), as a reader hears it.
QString WithoutMnemonic(const QString& text);

}  // namespace tovikka
