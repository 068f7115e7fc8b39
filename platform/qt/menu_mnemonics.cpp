#include "platform/qt/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <vector>

namespace tovikka {
namespace {

// The letter after a single '&', or a null character.
QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
    ++i;
  }
  return QChar();
}

// The index of the letter to mark, or -1. A literal '&' stands doubled in the text and is no
// letter.
qsizetype ChooseLetter(const QString& text, const QSet<QChar>& used) {
  std::vector<qsizetype> letters;
  std::vector<qsizetype> wordStarts;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    if (!text[i].isLetterOrNumber()) continue;
    letters.push_back(i);
    if (i == 0 || text[i - 1] == QLatin1Char(' ')) wordStarts.push_back(i);
  }
  const auto isFree = [&](qsizetype i) { return !used.contains(text[i].toLower()); };
  for (qsizetype i : wordStarts) {
    if (isFree(i)) return i;
  }
  for (qsizetype i : letters) {
    if (isFree(i)) return i;
  }
  // Every letter is taken: the first one is shared, and its key moves between the entries.
  return letters.empty() ? -1 : letters.front();
}

}  // namespace

void AssignMnemonics(const QList<QAction*>& actions) {
  QSet<QChar> used;
  for (const QAction* action : actions) {
    const QChar letter = MnemonicOf(action->text());
    if (!letter.isNull()) used.insert(letter);
  }
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    const QString text = action->text();
    if (MnemonicOf(text).isNull()) {
      const qsizetype at = ChooseLetter(text, used);
      if (at >= 0) {
        used.insert(text[at].toLower());
        action->setText(text.left(at) + QLatin1Char('&') + text.mid(at));
      }
    }
    if (QMenu* menu = action->menu()) AssignMnemonics(menu->actions());
  }
}

QString WithoutMnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // "&F" reads "F" and "&&" reads "&": the character after a marker is kept, the marker not.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

}  // namespace tovikka
