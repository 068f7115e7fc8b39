// Desktop notifications through org.freedesktop.Notifications on the session bus. The call is
// asynchronous, so the window never waits for the bus; its answer says whether a notification
// service took it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tovikka {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

class DesktopNotifier {
 public:
  // `context` owns the pending calls; answers arrive on its thread.
  explicit DesktopNotifier(QObject& context) : context_(context) {}

  // Sends `body` with the program's name as the summary. `answered` gets true when a service
  // took it, false without a session bus or without a service; without a bus it is called
  // before Notify returns.
  void Notify(const QString& body, std::function<void(bool taken)> answered);

 private:
  QObject& context_;
};

}  // namespace tovikka
