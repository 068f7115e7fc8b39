#include "platform/qt/qt_window_system.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "platform/command_dispatch.h"
#include "platform/dialog_template.h"
#include "platform/qt/qt_paint_surface.h"
#include "platform/qt/qt_report_pdf.h"
#include "platform/qt/sound_module.h"
#include "platform/qt/template_window.h"
#include "res/resources.h"
#include "sys/file_presence.h"

namespace tovikka {
namespace {

// The client area of a dialog that paints itself: every paint request runs the dialog's
// OnPaint on a QtPaintSurface.
class PaintArea : public QWidget {
 public:
  PaintArea(QWidget* parent, WindowSystem& windows, Dialog& dialog)
      : QWidget(parent), windows_(windows), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QtPaintSurface surface(painter, Rect{0, 0, width(), height()});
    RunCommand(windows_, [&] { dialog_.OnPaint(surface); });
  }

 private:
  WindowSystem& windows_;
  Dialog& dialog_;
};

// The QDialog of one modal session. Its buttons, the Enter key (through the default button),
// the Escape key and the close box all reach the dialog's handlers through RunCommand.
class TemplateDialog : public QDialog {
 public:
  TemplateDialog(QWidget* parent, WindowSystem& windows, Dialog& dialog,
                 const DialogTemplate& dialogTemplate)
      : QDialog(parent), windows_(windows), dialog_(dialog) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialogTemplate.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    setModal(true);
    PaintArea* paintArea = nullptr;
    if (dialog.PaintsClientArea()) paintArea = new PaintArea(this, windows, dialog);
    controls_ =
        std::make_unique<TemplateWindow>(*this, dialogTemplate, [this](int id) { RunHandler(id); });
    setFixedSize(controls_->clientSize());
    if (paintArea != nullptr) {
      paintArea->setGeometry(QRect(QPoint(0, 0), controls_->clientSize()));
      paintArea->lower();
      controls_->SetPaintArea(paintArea);
    }
  }

  TemplateWindow& controls() { return *controls_; }

  void RunHandler(int id) {
    RunCommand(windows_, [&] {
      if (id == IDOK) {
        dialog_.OnOK();
      } else if (id == IDCANCEL) {
        dialog_.OnCancel();
      } else {
        dialog_.OnCommand(id);
      }
    });
    if (dialog_.endRequested() && isVisible()) done(dialog_.endResult());
  }

  // Escape and the close box.
  void reject() override { RunHandler(IDCANCEL); }

 private:
  WindowSystem& windows_;
  Dialog& dialog_;
  std::unique_ptr<TemplateWindow> controls_;
};

}  // namespace

QtWindowSystem::QtWindowSystem(QMainWindow* mainWindow)
    : mainWindow_(mainWindow), soundModulePath_(SoundModulePathBesideProgram()) {}

QtWindowSystem::~QtWindowSystem() = default;

QWidget* QtWindowSystem::DialogParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow_.data();
}

int QtWindowSystem::RunModal(Dialog& dialog) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog.templateId());
  // A dialog whose template is missing cannot be created; the device reports -1 then.
  if (dialogTemplate == nullptr) return -1;

  TemplateDialog window(DialogParent(), *this, dialog, *dialogTemplate);
  dialog.AttachWindow(&window.controls());
  struct Detach {
    Dialog& dialog;
    ~Detach() { dialog.AttachWindow(nullptr); }
  } detach{dialog};

  RunCommand(*this, [&] { dialog.OnInitDialog(); });
  if (!dialog.endRequested()) {
    if (testSeam_) {
      ModalAnswer answer;
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      QTimer::singleShot(0, &window, [&window, &dialog, answer] {
        if (answer) answer(window, dialog);
        if (window.isVisible()) window.reject();
        // A dialog that refuses to be cancelled still ends here, so a test never hangs.
        if (window.isVisible()) window.done(IDCANCEL);
      });
    }
    window.exec();
  }
  return dialog.endRequested() ? dialog.endResult() : IDCANCEL;
}

void QtWindowSystem::SetMainTitle(const std::string& title) {
  title_ = title;
  if (mainWindow_) mainWindow_->setWindowTitle(QString::fromStdString(title));
}

void QtWindowSystem::MessageBox(const std::string& text, int type) {
  if (testSeam_) {
    messages_.push_back(Message{text, type});
    return;
  }
  const QMessageBox::Icon icon =
      type == MB_ICONINFORMATION ? QMessageBox::Information : QMessageBox::NoIcon;
  QMessageBox box(icon, QStringLiteral("Tovikka"), QString::fromStdString(text), QMessageBox::Ok,
                  DialogParent());
  box.exec();
}

void QtWindowSystem::PlaySoundAsync(const std::string& devicePath) {
  if (!paths_) paths_ = DevicePaths::FromEnvironment();
  if (!soundFile_ || devicePath != soundDevicePath_) {
    soundDevicePath_ = devicePath;
    soundFile_ = std::make_unique<FilePresence>(paths_->ToHost(devicePath).value_or(""));
    soundPath_ = QString::fromStdString(soundFile_->path());
  }
  // A missing file is no error: the tap simply makes no sound. It is looked for at every tap.
  if (soundFile_->path().empty() || !soundFile_->RegularFileThere()) return;
  const QString& path = soundPath_;
  if (!soundModuleTried_) {
    soundModuleTried_ = true;
    sound_ = LoadTapSoundPlayer(soundModulePath_);
  }
  // Without the module the tap makes no sound; loading and playing happen in the background,
  // and without an audio device nothing is heard.
  if (sound_) sound_->Play(path);
}

std::optional<std::string> QtWindowSystem::AskSaveFileName(const std::string& caption,
                                                           const std::string& suggestedPath,
                                                           const std::string& filter) {
  if (testSeam_) {
    if (saveAnswers_.empty()) return std::nullopt;
    std::optional<std::string> answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
  }
  const QString chosen = QFileDialog::getSaveFileName(
      DialogParent(), QString::fromStdString(caption), QString::fromStdString(suggestedPath),
      QString::fromStdString(filter));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

bool QtWindowSystem::WriteReportPdf(const std::string& path, const ReportPage& page,
                                    std::string* error) {
  return WriteReportPdfFile(QString::fromStdString(path), page, error);
}

void QtWindowSystem::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait blocks the event loop; show the cursor before it goes on.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace tovikka
