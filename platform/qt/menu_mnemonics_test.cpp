#include "platform/qt/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

namespace tovikka {
namespace {

// The texts of one menu level after AssignMnemonics.
std::vector<std::string> Marked(const std::vector<QString>& texts) {
  QMenu menu;
  for (const QString& text : texts) menu.addAction(text);
  AssignMnemonics(menu.actions());
  std::vector<std::string> marked;
  for (const QAction* action : menu.actions()) marked.push_back(action->text().toStdString());
  return marked;
}

TEST(MenuMnemonicsTest, EachEntryGetsALetterOfItsOwn) {
  struct Case {
    std::vector<QString> texts;
    std::vector<std::string> marked;
  };
  const Case cases[] = {
      {{"File", "View"}, {"&File", "&View"}},
      // The first free letter that starts a word, then any free letter.
      {{"Feed History...", "Pee History...", "Poop History..."},
       {"&Feed History...", "&Pee History...", "Poop &History..."}},
      {{"Over Last 1 Day", "Over Last 2 Days", "Over Last 7 Days"},
       {"&Over Last 1 Day", "Over &Last 2 Days", "Over Last &7 Days"}},
      // Letters are told apart without case.
      {{"Exit", "exit now"}, {"&Exit", "exit &now"}},
      // Every letter taken: the first one is shared.
      {{"2:00", "2:30", "3:00", "3:30"}, {"&2:00", "2:&30", "3:&00", "&3:30"}},
      // A marker that is there already is kept and counts as taken; a literal '&' (doubled)
      // is no letter.
      {{"&Open", "Other", "&& Salt"}, {"&Open", "O&ther", "&& &Salt"}},
      // Nothing to mark.
      {{"...", "-"}, {"...", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked.front());
    EXPECT_EQ(Marked(c.texts), c.marked);
  }
}

TEST(MenuMnemonicsTest, SubMenusGetTheirOwnLetters) {
  QMenu bar;
  QMenu* view = bar.addMenu(QStringLiteral("View"));
  view->addAction(QStringLiteral("Feed History..."));
  QMenu* graph = view->addMenu(QStringLiteral("Graph"));
  graph->addAction(QStringLiteral("Feed"));
  view->addSeparator();
  view->addAction(QStringLiteral("Find"));
  AssignMnemonics(bar.actions());
  EXPECT_EQ(view->menuAction()->text(), "&View");
  QStringList texts;
  for (const QAction* action : view->actions()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{"&Feed History...", "&Graph", "", "F&ind"}));
  EXPECT_EQ(graph->actions()[0]->text(), "&Feed") << "a sub-menu starts afresh";
}

TEST(MenuMnemonicsTest, WithoutMnemonicReadsAsTheResourceText) {
  const std::pair<QString, QString> cases[] = {
      {"&File", "File"},
      {"Poop &History...", "Poop History..."},
      {"&Salt && Pepper", "Salt & Pepper"},
      {"plain", "plain"},
      {"end&", "end&"},
  };
  // A resource text with a literal '&' comes back as it was once its entry has a letter.
  EXPECT_EQ(WithoutMnemonic(QString::fromStdString(Marked({LiteralMenuText("Salt & Pepper")})[0])),
            "Salt & Pepper");
  for (const auto& [marked, plain] : cases)
    EXPECT_EQ(WithoutMnemonic(marked), plain) << marked.toStdString();
}

}  // namespace
}  // namespace tovikka
