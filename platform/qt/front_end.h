// The Qt front end as the program and the tests see it (no Qt types here).
//
// Constructing it makes sure the process has a Qt application (without a display it uses
// Qt's offscreen platform) and installs the Qt host; destroying it puts the previous host
// back and closes the windows it made.
#pragma once

#include <memory>
#include <string>

namespace ui {
class TForm;
}

namespace qtfe {

class TQtFrontEnd {
 public:
  TQtFrontEnd();
  ~TQtFrontEnd();
  TQtFrontEnd(const TQtFrontEnd&) = delete;
  TQtFrontEnd& operator=(const TQtFrontEnd&) = delete;

  // Renders the form's window as it is now into a PNG file (showing the form first when
  // it is hidden, and leaving it shown). False when the file cannot be written.
  bool SaveSnapshot(ui::TForm& form, const std::string& png_path);
  // A text of Qt's own dialogs as the user reads it (`context` is the dialog's class).
  static std::string PlatformText(const char* context, const char* text);
  // Shows the main window and runs the event loop until it closes or the application ends.
  int Run(ui::TForm& main_form);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qtfe
