// The feed reminder of the real window: a notification per feed to a fake notification service
// on a private session bus (CTest runs this under dbus-run-session), and the status line in its
// place without a service or without a bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialog>
#include <cstdlib>

#include "platform/qt/app_qt_fixture.h"
#include "platform/qt/desktop_notifier.h"

namespace tovikka {
namespace {

// org.freedesktop.Notifications as a desktop offers it, on a connection of its own, so that
// every call really travels through the bus. It keeps the arguments of each Notify.
class FakeNotificationService : public QDBusVirtualObject {
 public:
  FakeNotificationService()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                           QStringLiteral("fake-notifications"))) {
    registered_ = bus_.isConnected() &&
                  bus_.registerVirtualObject(QString::fromLatin1(kNotificationsPath), this) &&
                  bus_.registerService(QString::fromLatin1(kNotificationsService));
  }
  ~FakeNotificationService() override {
    bus_.unregisterService(QString::fromLatin1(kNotificationsService));
    bus_.unregisterObject(QString::fromLatin1(kNotificationsPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
  }

  bool registered() const { return registered_; }

  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kNotificationsService) ||
        message.member() != QLatin1String("Notify")) {
      return false;
    }
    calls.push_back(message.arguments());
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(calls.size()))));
    return true;
  }

  std::vector<QList<QVariant>> calls;

 private:
  QDBusConnection bus_;
  bool registered_ = false;
};

class FeedReminderQtTest : public QtProgramTest {
 protected:
  // Runs the status line's 30-second refresh now.
  static void Tick(QtProgram& program) {
    QTimer& timer = program.statusLine()->refreshTimer();
    timer.setInterval(1);
    QTest::qWait(20);
    timer.setInterval(kStatusLineRefreshMs);
  }
  static void ChooseReminder(QtProgram& program, const char* entry) {
    program.Choose({"View", "Feed Reminder", QString::fromLatin1(entry)});
  }
};

// Without a service that takes it, the reminder stands on the status line while it is due; a
// new feed ends it. The choice is kept for the next start.
TEST_F(FeedReminderQtTest, WithoutANotificationServiceTheLineShowsTheReminder) {
  // On a bus, the service must be neither there nor startable.
  if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface()) {
    const QString name = QString::fromLatin1(kNotificationsService);
    if (bus->isServiceRegistered(name) || bus->activatableServiceNames().value().contains(name)) {
      GTEST_SKIP() << "this bus has a notification service";
    }
  }
  {
    QtProgram& program = Start();
    ASSERT_TRUE(started_);
    EXPECT_TRUE(MenuAction(program.window(), {"View", "Feed Reminder", "Off"})->isChecked())
        << "off by default";
    ChooseReminder(program, "2:00");
    EXPECT_TRUE(MenuAction(program.window(), {"View", "Feed Reminder", "2:00"})->isChecked());
    EXPECT_FALSE(MenuAction(program.window(), {"View", "Feed Reminder", "Off"})->isChecked());
  }
  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  EXPECT_TRUE(MenuAction(program.window(), {"View", "Feed Reminder", "2:00"})->isChecked());
  program.Key(Qt::Key_S);
  clock_.Advance(7199);
  Tick(program);
  EXPECT_EQ(program.StatusTexts().size(), 3u) << "not yet due";

  clock_.Advance(1);
  Tick(program);
  const std::string reminder = "Time to feed? The last feed started 2:00 ago.";
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.StatusTexts().size() == 4; }));
  ASSERT_EQ(program.StatusTexts().size(), 4u);
  EXPECT_EQ(program.StatusTexts()[3], reminder);
  clock_.Advance(600);
  Tick(program);
  EXPECT_EQ(program.StatusTexts()[3], "Time to feed? The last feed started 2:10 ago.");

  program.Key(Qt::Key_S);
  EXPECT_EQ(program.StatusTexts().size(), 3u) << "a new feed";
  ChooseReminder(program, "Off");
}

TEST_F(FeedReminderQtTest, OneNotificationPerFeedOnTheSessionBus) {
  const bool busExpected = std::getenv("TOVIKKA_EXPECT_SESSION_BUS") != nullptr;
  if (!QDBusConnection::sessionBus().isConnected()) {
    if (busExpected) FAIL() << "no session bus";
    GTEST_SKIP() << "no session bus; CTest runs this under dbus-run-session";
  }
  FakeNotificationService service;
  ASSERT_TRUE(service.registered());

  QtProgram& program = Start();
  ASSERT_TRUE(started_);
  ChooseReminder(program, "3:00");
  program.Key(Qt::Key_S);
  clock_.Advance(900);
  program.platform.windows().QueueModal([](QDialog& window, Dialog&) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_L);
    QTest::keyClick(&window, Qt::Key_Return);
  });
  program.Key(Qt::Key_E);
  clock_.Advance(10920 - 900);
  Tick(program);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 1; }));
  const QList<QVariant>& call = service.calls[0];
  ASSERT_EQ(call.size(), 8);
  EXPECT_EQ(call[0].toString(), "Tovikka");
  EXPECT_EQ(call[3].toString(), "Tovikka");
  EXPECT_EQ(call[4].toString(), "Time to feed? The last feed started 3:02 ago (left).");
  // The service took it: the line stays as it was.
  EXPECT_EQ(program.StatusTexts(),
            (std::vector<std::string>{"Last feed 3:02 ago, left; next: right", "Pee none yet",
                                      "Poop none yet"}));

  // Once per feed, however often the line is refreshed.
  for (int minute = 0; minute < 3; ++minute) {
    clock_.Advance(60);
    Tick(program);
  }
  QTest::qWait(100);
  EXPECT_EQ(service.calls.size(), 1u);

  // A new feed arms it again.
  program.Key(Qt::Key_S);
  clock_.Advance(10800);
  Tick(program);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 2; }));
  EXPECT_EQ(service.calls[1][4].toString(), "Time to feed? The last feed started 3:00 ago.");

  // Off sends nothing more.
  ChooseReminder(program, "Off");
  program.Key(Qt::Key_S);
  clock_.Advance(20000);
  Tick(program);
  QTest::qWait(100);
  EXPECT_EQ(service.calls.size(), 2u);
  EXPECT_EQ(program.StatusTexts().size(), 3u);
}

}  // namespace
}  // namespace tovikka
