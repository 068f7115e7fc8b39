// The sound module: the tap sound on Qt Multimedia's QSoundEffect. Built as its own shared
// module and loaded by sound_module.cpp at the first tap.
#include <QLoggingCategory>
#include <QSoundEffect>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include "platform/qt/tap_sound_player.h"

namespace tovikka {
namespace {

// Qt Multimedia reports a missing audio server or device and an undecodable file with warnings
// of its own ("PulseAudioService: pa_context_connect() failed", "No audio device detected",
// "QSoundEffect(qaudio): Error decoding ..."). The tap sound is optional, so those are dropped;
// every other message goes on to the handler that was installed before.
QtMessageHandler previousHandler = nullptr;

bool IsSoundMessage(const QMessageLogContext& context, const QString& message) {
  static const QStringList kPrefixes = {
      QStringLiteral("PulseAudioService:"), QStringLiteral("No audio device"),
      QStringLiteral("QSoundEffect"), QStringLiteral("QAudio"), QStringLiteral("QPulseAudio")};
  if (context.category != nullptr && qstrncmp(context.category, "qt.multimedia", 13) == 0)
    return true;
  for (const QString& prefix : kPrefixes) {
    if (message.startsWith(prefix)) return true;
  }
  return false;
}

void QuietSoundMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg && IsSoundMessage(context, message)) return;
  previousHandler(type, context, message);
}

class QtTapSoundPlayer : public TapSoundPlayer {
 public:
  void Play(const QString& path) override {
    const QUrl source = QUrl::fromLocalFile(path);
    if (effect_.source() != source) effect_.setSource(source);
    effect_.play();
  }
  QString source() const override { return effect_.source().toLocalFile(); }
  bool loading() const override { return effect_.status() == QSoundEffect::Loading; }

 private:
  QSoundEffect effect_;
};

}  // namespace
}  // namespace tovikka

extern "C" Q_DECL_EXPORT tovikka::TapSoundPlayer* tovikka_new_tap_sound_player() {
  // The module is never unloaded, so the handler stays valid for the life of the process.
  if (tovikka::previousHandler == nullptr)
    tovikka::previousHandler = qInstallMessageHandler(tovikka::QuietSoundMessages);
  return new tovikka::QtTapSoundPlayer;
}
