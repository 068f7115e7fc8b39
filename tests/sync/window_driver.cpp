// The real main window over the data folder of $TOVIKKA_DATA_DIR, driven line by line from its
// standard input, so that a test of two computers can tap one window while it runs, read its
// status line and reload it. Each command is answered by one line on the standard output:
//
//   tap pee|poop|feed   clicks the form's button; "ok", or "failed<TAB>MESSAGE" when the
//                       window showed a message for it
//   reload              Ctrl+N; "ok", or "failed<TAB>MESSAGE"
//   status              the status line's texts, TAB-separated
//   labels              the form's six labels, TAB-separated
//   move X Y            places the window (for a screenshot of two side by side); "ok"
//   quit                ends the program; "ok"
//
// Messages are kept by the window system's test seam instead of waiting for a click.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>
#include <string>

#include "app/ravlo_app.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_status_line.h"
#include "platform/qt/start_style.h"
#include "platform/qt/template_window.h"
#include "res/resource_ids.h"

namespace tovikka {
namespace {

class WindowDriver : public QObject {
 public:
  explicit WindowDriver(QtPlatform& platform)
      : platform_(platform), input_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&input_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
  }

 private:
  void ReadInput() {
    char chunk[4096];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      // The test went away: the window goes too.
      input_.setEnabled(false);
      QApplication::quit();
      return;
    }
    pending_.append(chunk, static_cast<std::size_t>(got));
    std::size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      Answer(Run(QString::fromStdString(line).split(' ', Qt::SkipEmptyParts)));
    }
  }

  static void Answer(const QString& text) {
    std::fputs(text.toStdString().c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  QString Run(const QStringList& words) {
    if (words.isEmpty()) return QStringLiteral("failed\tno command");
    const QString& command = words[0];
    if (command == QStringLiteral("tap") && words.size() == 2) return Tap(words[1]);
    if (command == QStringLiteral("reload")) return Reload();
    if (command == QStringLiteral("status")) return StatusTexts();
    if (command == QStringLiteral("labels")) return Labels();
    if (command == QStringLiteral("move") && words.size() == 3) {
      platform_.mainWindow().move(words[1].toInt(), words[2].toInt());
      return QStringLiteral("ok");
    }
    if (command == QStringLiteral("quit")) {
      QApplication::quit();
      return QStringLiteral("ok");
    }
    return QStringLiteral("failed\tunknown command ") + words.join(' ');
  }

  QString Tap(const QString& kind) {
    int id = 0;
    if (kind == QStringLiteral("pee")) id = IDC_PEE;
    if (kind == QStringLiteral("poop")) id = IDC_POOP;
    if (kind == QStringLiteral("feed")) id = IDC_START_FEED;
    QWidget* form = platform_.frame().form();
    auto* button = form ? qobject_cast<QAbstractButton*>(FindControl(*form, id)) : nullptr;
    if (button == nullptr) return QStringLiteral("failed\tno button for ") + kind;
    const std::size_t before = platform_.windows().messages().size();
    button->click();
    return AnswerAfter(before);
  }

  // Ctrl+N is a shortcut of the main window; sending its activation is what the key does, and
  // needs no focus on a display without a window manager.
  QString Reload() {
    const QKeySequence ctrlN(Qt::CTRL | Qt::Key_N);
    for (QShortcut* shortcut : platform_.mainWindow().findChildren<QShortcut*>()) {
      if (shortcut->key() == ctrlN && shortcut->isEnabled()) {
        const std::size_t before = platform_.windows().messages().size();
        emit shortcut->activated();
        return AnswerAfter(before);
      }
    }
    return QStringLiteral("failed\tno Ctrl+N");
  }

  QString AnswerAfter(std::size_t messagesBefore) const {
    const auto& messages = platform_.windows().messages();
    if (messages.size() == messagesBefore) return QStringLiteral("ok");
    return QStringLiteral("failed\t") + QString::fromStdString(messages.back().text);
  }

  QString StatusTexts() const {
    QStringList texts;
    if (QtStatusLine* line = platform_.frame().statusLine()) {
      for (QLabel* label : line->labels()) texts << label->text();
    }
    return texts.join('\t');
  }

  QString Labels() const {
    QStringList texts;
    QWidget* form = platform_.frame().form();
    for (int id = IDC_FEED_INTERVAL; id <= IDC_POOP_COUNT; ++id) {
      auto* label = form ? qobject_cast<QLabel*>(FindControl(*form, id)) : nullptr;
      texts << (label ? label->text() : QStringLiteral("<no label>"));
    }
    return texts.join('\t');
  }

  QtPlatform& platform_;
  QSocketNotifier input_;
  std::string pending_;
};

}  // namespace
}  // namespace tovikka

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovikka"));
  tovikka::InstallStartStyle();
  tovikka::QtPlatform platform;
  platform.windows().EnableTestSeam();
  tovikka::CRavloApp app;
  if (!app.InitInstance(platform.windows(), platform.frame())) return 1;
  tovikka::WindowDriver driver(platform);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  QApplication::exec();
  app.ExitInstance();
  return 0;
}
