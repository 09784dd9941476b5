/*
 * Brings up Qt for the program, pumps its events until the main form is gone, and renders single
 * forms to PNG. The constructor makes the application, then the German texts, then the host, which
 * hands out each form's window; the destructor goes the other way.
 */
#include "platform/qt/front_end.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include <cstdlib>

#include "platform/qt/layout_fit.h"
#include "platform/qt/qt_host.h"
#include "platform/ui/application.h"

namespace qtfe {

struct TQtFrontEnd::Impl {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QTranslator> translator;
  std::unique_ptr<TQtHost> host;
};

namespace {

// The platform's own dialogs (the file dialog behind "Speichern", the printer dialog) speak the
// program's language: Qt's German texts, from the folder Qt keeps its translations in.
std::unique_ptr<QTranslator> LoadGermanPlatformTexts() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

}  // namespace

TQtFrontEnd::TQtFrontEnd() : impl_(std::make_unique<Impl>()) {
  // With a QApplication already there, `app` and `translator` stay null, so the destructor leaves
  // that application alone.
  if (!QApplication::instance()) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they must outlive it: hence static.
    static int argc = 1;
    static char name[] = "Kammwerk";
    static char* argv[] = {name, nullptr};
    impl_->app = std::make_unique<QApplication>(argc, argv);
    impl_->translator = LoadGermanPlatformTexts();
  }
  impl_->host = std::make_unique<TQtHost>();
}

TQtFrontEnd::~TQtFrontEnd() {
  // The host goes first: widgets must not outlive the QApplication.
  impl_->host.reset();
  impl_->translator.reset();
  impl_->app.reset();
}

bool TQtFrontEnd::SaveSnapshot(ui::TForm& form, const std::string& png_path) {
  if (!form.Showing()) form.Show();
  FormWindow& window = impl_->host->WindowOf(form);
  window.Sync();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const bool saved = window.grab().save(QString::fromStdString(png_path), "PNG");
  RunSnapshotCheck(form);
  return saved;
}

// Without a matching translation Qt returns `text` itself.
std::string TQtFrontEnd::PlatformText(const char* context, const char* text) {
  return QCoreApplication::translate(context, text).toStdString();
}

int TQtFrontEnd::Run(ui::TForm& main_form) {
  main_form.Show();
  // Sleeps until events arrive; both conditions are tested again after each batch, so a handler
  // that closes the form ends the loop.
  while (main_form.Showing() && !ui::Application().Terminated())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return 0;
}

}  // namespace qtfe
