/*
 * Sends one notification as a D-Bus method call without blocking and passes the outcome to the
 * callback. A watcher parented to the context holds the pending reply, so if the context is
 * destroyed first, the callback never runs.
 */
#include "platform/qt/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace tovikka {

void DesktopNotifier::Notify(const QString& body, std::function<void(bool taken)> answered) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    answered(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
      QString::fromLatin1(kNotificationsService), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // service's default).
  call << QStringLiteral("Tovikka") << 0u << QStringLiteral("tovikka") << QStringLiteral("Tovikka")
       << body << QStringList() << QVariantMap() << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context_);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                   [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                     // An error reply counts as not taken; the contents of a good reply are not
                     // read.
                     answered(!done->isError());
                     // Deletion is deferred because the watcher is still emitting its signal here.
                     done->deleteLater();
                   });
}

}  // namespace tovikka
