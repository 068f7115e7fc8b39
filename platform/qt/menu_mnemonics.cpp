#include "platform/qt/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>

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

// The index of the letter to mark, or -1.
qsizetype ChooseLetter(const QString& text, const QSet<QChar>& used) {
  const auto freeAt = [&](qsizetype i) {
    return text[i].isLetterOrNumber() && !used.contains(text[i].toLower());
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || text[i - 1] == QLatin1Char(' ');
    if (wordStart && freeAt(i)) return i;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (freeAt(i)) return i;
  }
  // Every letter is taken: the first one is shared, and its key moves between the entries.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isLetterOrNumber()) return i;
  }
  return -1;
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
        QString marked = text;
        marked.replace(QLatin1String("&"), QLatin1String("&&"));
        // Each '&' before the letter became two.
        marked.insert(at + text.left(at).count(QLatin1Char('&')), QLatin1Char('&'));
        action->setText(marked);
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
