/*
 * These tests drive QtWindowSystem through real Qt widgets with the test seam on. A test queues a
 * lambda with QueueModal and then calls DoModal; RunModal takes the lambda off the queue and runs
 * it from a zero timer inside the dialog's own event loop, so its clicks and keys take the same
 * path as a user's. The lambda has to be queued first, because a dialog that finds the queue empty
 * is cancelled. Outcomes are read afterwards from the dialog's fields and from messages(). The
 * sound tests also share process-wide state: an environment variable, the Qt message handler and
 * the list it fills.
 */
#include "platform/qt/qt_window_system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "platform/qt/qt_platform.h"
#include "platform/qt/template_window.h"
#include "res/resources.h"
#include "res/tap_sound.h"
#include "sys/file_error.h"

namespace tovikka {
namespace {

// QAbstractButton is the common base of push and radio buttons, so one helper serves both. The
// result is nullptr when the control is of another kind.
QAbstractButton* Button(QDialog& window, int id) {
  return qobject_cast<QAbstractButton*>(FindControl(window, id));
}

// The breast question: a radio group exchanged with `side`.
class SideDialog : public Dialog {
 public:
  explicit SideDialog(WindowSystem& windows) : Dialog(windows, IDD_BREAST) {}
  void DoDataExchange(DataExchange& dx) override { DdxRadio(dx, IDC_BOTH_BREASTS, side); }
  // Index within the radio group: 0 both, 1 right, 2 left. Starting at 2 lets a test tell an
  // untouched value from the 0 or 1 that its click would store.
  int side = 2;
};

// The history window's template, with handlers that record what they saw.
class ListDialog : public Dialog {
 public:
  explicit ListDialog(WindowSystem& windows) : Dialog(windows, IDD_HISTORY) {}
  bool OnInitDialog() override {
    // Must come first: the base class runs the data exchange that sets `list`, which is nullptr
    // until then and is used below.
    Dialog::OnInitDialog();
    if (centre) window()->CenterOverParent();
    for (const char* row : {"first", "second", "third"})
      list->InsertItem(list->GetItemCount(), row, 0);
    return true;
  }
  void DoDataExchange(DataExchange& dx) override { DdxList(dx, IDC_ENTRY_LIST, list); }
  void OnCommand(int id) override {
    // OK and Cancel never show up here, since RunHandler sends them to OnOK and OnCancel. The id
    // is stored before anything can throw, so a failing command is recorded too.
    commands.push_back(id);
    if (id == IDC_DELETE) selected = list->GetNextSelectedItem();
    if (id == IDC_SAVE_TEXT) {
      throw FileError(FileOperation::kOpen, "\\My Documents\\x.txt", "/nowhere/x.txt", ENOENT);
    }
  }
  ListControl* list = nullptr;
  std::vector<int> commands;
  // -2 is no row index, so it shows that the delete handler has not run.
  int selected = -2;
  bool centre = false;
};

// Returning true from PaintsClientArea makes TemplateDialog put a PaintArea behind the controls,
// and each of its paint events ends in OnPaint here. The last client rectangle and the number of
// paints are kept for the test.
class PaintDialog : public Dialog {
 public:
  explicit PaintDialog(WindowSystem& windows) : Dialog(windows, IDD_GRAPH) {}
  bool PaintsClientArea() const override { return true; }
  void OnPaint(PaintSurface& surface) override {
    client = surface.ClientRect();
    surface.FillRect(client, Colour{255, 0, 0});
    ++paints;
  }
  Rect client;
  int paints = 0;
};

class QtWindowSystemTest : public testing::Test {
 protected:
  // platform_ is a member, so it is complete before this body runs, and the seam is on before a
  // test can open a dialog or message box that would wait for a user.
  QtWindowSystemTest() { windows().EnableTestSeam(); }
  QtWindowSystem& windows() { return platform_.windows(); }
  QtPlatform platform_;
};

TEST_F(QtWindowSystemTest, RadioChoiceComesBackOnOk) {
  SideDialog dialog(windows());
  bool sawInitialCheck = false;
  windows().QueueModal([&](QDialog& window, Dialog&) {
    EXPECT_EQ(window.windowTitle(), "Indicate the Breast");
    sawInitialCheck = Button(window, IDC_LEFT_BREAST)->isChecked();
    QTest::mouseClick(Button(window, IDC_RIGHT_BREAST), Qt::LeftButton);
    QTest::mouseClick(Button(window, IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(sawInitialCheck);
  EXPECT_EQ(dialog.side, 1);
  // RunModal detaches the window on its way out, so the dialog keeps no pointer to the destroyed
  // controls.
  EXPECT_EQ(dialog.window(), nullptr);
  EXPECT_EQ(windows().pendingAnswers(), 0u);
}

TEST_F(QtWindowSystemTest, KeysAndTheCloseBoxEndTheDialog) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
    int result;
    int side;
  };
  const Case cases[] = {
      {"Enter presses the default button", [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Return); },
       IDOK, 0},
      {"Escape cancels", [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }, IDCANCEL, 2},
      {"the close box cancels", [](QDialog& w) { w.close(); }, IDCANCEL, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SideDialog dialog(windows());
    windows().QueueModal([&](QDialog& window, Dialog&) {
      // Every case first changes the choice from 2 to 0. Enter then stores the 0, while the
      // cancelling cases leave `side` at 2, which proves that the click was discarded.
      Button(window, IDC_BOTH_BREASTS)->click();
      c.act(window);
      // RunHandler calls done() before the key press or close returns, so the window is already
      // hidden here and not only after the loop ends.
      EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.side, c.side);
  }
  // A dialog that no answer was queued for is cancelled at once.
  SideDialog unanswered(windows());
  EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
  EXPECT_EQ(unanswered.side, 2);
}

TEST_F(QtWindowSystemTest, ButtonsRunTheirHandlersAndAFileErrorIsShownWhileTheDialogGoesOn) {
  ListDialog dialog(windows());
  windows().QueueModal([&](QDialog& window, Dialog&) {
    auto* list = qobject_cast<QListWidget*>(FindControl(window, IDC_ENTRY_LIST));
    // A failed ASSERT leaves just this lambda; RunModal then cancels the dialog, so the test still
    // finishes.
    ASSERT_EQ(list->count(), 3);
    // Item views take mouse events on their viewport, and visualItemRect is in viewport
    // coordinates. Item 1 is the row "second".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(Button(window, IDC_DELETE), Qt::LeftButton);
    QTest::mouseClick(Button(window, IDC_SAVE_TEXT), Qt::LeftButton);
    // The FileError ends inside RunCommand as a message, and no end was requested, so RunHandler
    // leaves the window open for the OK click.
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(Button(window, IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDC_DELETE, IDC_SAVE_TEXT}));
  EXPECT_EQ(dialog.selected, 1);
  ASSERT_EQ(windows().messages().size(), 1u);
  EXPECT_EQ(windows().messages()[0].text,
            "Could not open /nowhere/x.txt: No such file or directory.");
  EXPECT_EQ(windows().messages()[0].type, MB_OK);
}

TEST_F(QtWindowSystemTest, EndDialogWithAnyResultEndsTheSession) {
  class Ending : public ListDialog {
   public:
    using ListDialog::ListDialog;
    // The result differs from the clicked id, so it can only have come through EndDialog and
    // endResult().
    void OnCommand(int id) override { EndDialog(id + 1); }
  } dialog(windows());
  windows().QueueModal([](QDialog& window, Dialog&) { Button(window, IDC_DELETE)->click(); });
  EXPECT_EQ(dialog.DoModal(), IDC_DELETE + 1);
}

TEST_F(QtWindowSystemTest, ADialogCentresOverTheMainWindow) {
  platform_.mainWindow().setGeometry(100, 80, 400, 500);
  platform_.mainWindow().show();
  ListDialog dialog(windows());
  dialog.centre = true;
  QPoint centre;
  // The position is read while the dialog is on screen, since the window is gone once DoModal
  // returns.
  windows().QueueModal([&](QDialog& window, Dialog&) { centre = window.frameGeometry().center(); });
  dialog.DoModal();
  const QPoint expected = platform_.mainWindow().frameGeometry().center();
  // Halving odd sizes loses a pixel, so one pixel off in each direction (1 + 1 = 2) still counts
  // as centred.
  EXPECT_LE((centre - expected).manhattanLength(), 2)
      << centre.x() << "," << centre.y() << " over " << expected.x() << "," << expected.y();
}

TEST_F(QtWindowSystemTest, APaintingDialogDrawsItsWholeClientArea) {
  PaintDialog dialog(windows());
  QImage image;
  QSize clientSize;
  windows().QueueModal([&](QDialog& window, Dialog& d) {
    clientSize = window.size();
    image = window.grab().toImage();
    // Counted after grab(), which paints the dialog itself, so that only the paint following
    // Invalidate can raise the number.
    const int before = dialog.paints;
    d.window()->Invalidate();
    QApplication::processEvents();
    EXPECT_GT(dialog.paints, before);
  });
  dialog.DoModal();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(dialog.client, (Rect{0, 0, clientSize.width(), clientSize.height()}));
  EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 0, 0));
  // The corner shows that the painted area starts at the very edge; the centre pixel alone would
  // also pass with a margin.
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(QtWindowSystemTest, ADialogWithoutATemplateIsNotShown) {
  class Missing : public Dialog {
   public:
    using Dialog::Dialog;
  } dialog(windows(), 4321);
  // RunModal returns before it builds a window or touches the queue, so no answer is needed.
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(QtWindowSystemTest, TitleAndMessagesAreKept) {
  windows().SetMainTitle("Feed History");
  EXPECT_EQ(windows().MainTitle(), "Feed History");
  EXPECT_EQ(platform_.mainWindow().windowTitle(), "Feed History");
  windows().MessageBox("Saved.", MB_ICONINFORMATION);
  ASSERT_EQ(windows().messages().size(), 1u);
  EXPECT_EQ(windows().messages()[0].type, MB_ICONINFORMATION);
}

// Every Qt message that reaches the handler installed before the sound module, in order.
std::vector<QString>& ForwardedMessages() {
  // Shared by all tests in the process, which is why the SoundTest constructor clears it.
  static std::vector<QString> messages;
  return messages;
}
// qInstallMessageHandler takes a plain function pointer, which cannot carry a capture; hence the
// static list.
void RecordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  ForwardedMessages().push_back(message);
}

// Points "\Windows\" at a temporary folder for the test and loads the sound module built beside
// the tests. The module's quieting handler is installed over a recording one, so the test sees
// which messages it lets through.
class SoundTest : public QtWindowSystemTest {
 protected:
  static void SetUpTestSuite() {
    // The static makes the installation happen once, even if the suite is set up again in the same
    // process.
    static const QtMessageHandler original = qInstallMessageHandler(RecordMessage);
    (void)original;
  }
  SoundTest() {
    saved_ = qgetenv("TOVIKKA_SHARE_DIR");
    // qgetenv returns an empty array both for an unset variable and for an empty one; this flag
    // lets the destructor restore the right state.
    hadValue_ = qEnvironmentVariableIsSet("TOVIKKA_SHARE_DIR");
    // Must precede the first sound, because PlaySoundAsync reads the mount table once and keeps
    // it.
    qputenv("TOVIKKA_SHARE_DIR", folder_.path().toLocal8Bit());
    windows().SetSoundModulePath(TOVIKKA_SOUND_MODULE_PATH);
    ForwardedMessages().clear();
  }
  ~SoundTest() override {
    // The folder is a member and outlives this body, so a load still running keeps its file until
    // the wait is over.
    WaitWhileLoading();
    if (hadValue_) {
      qputenv("TOVIKKA_SHARE_DIR", saved_);
    } else {
      qunsetenv("TOVIKKA_SHARE_DIR");
    }
  }
  // The player loads on a thread of its own; a test that ended meanwhile would leave
  // that work behind at exit. Waiting is not checked: only the outcome is.
  void WaitWhileLoading() {
    if (TapSoundPlayer* player = windows().soundPlayer())
      (void)QTest::qWaitFor([player] { return !player->loading(); }, 5000);
  }
  void Write(const QString& name, const QByteArray& bytes) {
    QFile file(QDir(folder_.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void WriteTapSound() {
    const std::vector<unsigned char> wav = MakeTapSoundWav();
    Write("hwandsw.wav", QByteArray(reinterpret_cast<const char*>(wav.data()),
                                    static_cast<qsizetype>(wav.size())));
  }
  QTemporaryDir folder_;
  QByteArray saved_;
  bool hadValue_ = false;
};

TEST_F(SoundTest, AMissingOrUnplayableSoundIsSilentlyIgnored) {
  windows().PlaySoundAsync("\\Windows\\missing.wav");
  windows().PlaySoundAsync("\\Nowhere\\hwandsw.wav");  // outside the mount table
  // No file, no module: nothing of Qt Multimedia is loaded for a sound that is not there.
  EXPECT_EQ(windows().soundPlayer(), nullptr);

  // The length is given because the data contains zero bytes: 4 + 4 + 4 = 12. Without it the array
  // would stop after 5.
  Write("broken.wav", QByteArray("RIFF\x04\0\0\0WAVE", 12));
  windows().PlaySoundAsync("\\Windows\\broken.wav");
  // The file exists, so the player is created; bad contents only matter later, during loading.
  ASSERT_NE(windows().soundPlayer(), nullptr);
  WaitWhileLoading();
  EXPECT_TRUE(windows().messages().empty());
}

TEST_F(SoundTest, TheTapSoundPlaysThroughOneReusedPlayer) {
  WriteTapSound();
  windows().PlaySoundAsync(kTapSoundPath);
  TapSoundPlayer* player = windows().soundPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->source(), QDir(folder_.path()).filePath("hwandsw.wav"));
  windows().PlaySoundAsync(kTapSoundPath);
  EXPECT_EQ(windows().soundPlayer(), player);
  EXPECT_TRUE(windows().messages().empty());
}

// Without an audio device (as on a build machine) and for an undecodable file, Qt Multimedia
// warns; none of that reaches the program's handler, while other messages still do.
TEST_F(SoundTest, SoundWarningsAreDroppedOthersPassOn) {
  WriteTapSound();
  Write("broken.wav", QByteArray("RIFF\x04\0\0\0WAVE", 12));
  windows().PlaySoundAsync("\\Windows\\broken.wav");
  WaitWhileLoading();
  windows().PlaySoundAsync(kTapSoundPath);
  WaitWhileLoading();
  qWarning("a warning of the program");
  ASSERT_FALSE(ForwardedMessages().empty());
  // Both loads were waited for before the warning was sent, so it should be the last entry.
  EXPECT_EQ(ForwardedMessages().back(), QStringLiteral("a warning of the program"));
  for (const QString& message : ForwardedMessages()) {
    EXPECT_FALSE(message.contains(QStringLiteral("audio"), Qt::CaseInsensitive))
        << qPrintable(message);
    EXPECT_FALSE(message.startsWith(QStringLiteral("QSoundEffect"))) << qPrintable(message);
  }
}

TEST_F(SoundTest, AModuleThatCannotBeLoadedLeavesTheTapSilent) {
  // With the sound file present, the silence must come from the module and not from a missing
  // file.
  WriteTapSound();
  windows().SetSoundModulePath(folder_.path().toStdString() + "/libtovikka_sound.so");
  Write("libtovikka_sound.so", QByteArray("not a library"));
  windows().PlaySoundAsync(kTapSoundPath);
  EXPECT_EQ(windows().soundPlayer(), nullptr);
  EXPECT_TRUE(windows().messages().empty());
}

}  // namespace
}  // namespace tovikka
