// The program's windows on a display without a window manager (an Xvfb of the test's own, Qt's
// xcb platform): each window shown is the top-most mapped window of the X server's stack and has
// the X server's keyboard focus and Qt's, its second showing as its first, and closing it gives
// the keyboard back to the window below, the main window at the end. It runs in a ctest entry of
// its own (KW_X11_TEST set); elsewhere, and where Xvfb cannot be started, it is skipped.
#include <gtest/gtest.h>

#ifdef KW_HAVE_XCB
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include "platform/qt/front_end.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace qtfe {
namespace {

// An Xvfb on a display number it picks itself (-displayfd), ended with the test.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it takes connections; nothing when it could not start.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TXvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  // Empty when Xvfb did not start.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The X server's own view, through a connection of the test's.
class TXServer {
 public:
  explicit TXServer(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {}
  ~TXServer() { xcb_disconnect(connection_); }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  bool Connected() const { return xcb_connection_has_error(connection_) == 0; }
  // The top-most mapped child of the root window: the root's children come bottom to top.
  xcb_window_t TopMostMapped() const {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &free);
    if (!tree) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr),
          &free);
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return children[i];
    }
    return XCB_NONE;
  }
  xcb_window_t InputFocus() const {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &free);
    return focus ? focus->focus : XCB_NONE;
  }

 private:
  xcb_connection_t* connection_;
};

class TFenster : public ui::TForm {
 public:
  TFenster(const char* name, const char* caption) : ui::TForm(name) {
    SetCaption(caption);
    SetWidth(320);
    SetHeight(200);
  }
  const char* ClassName() const override { return "TFenster"; }
  ui::TEdit EdFeld{this, "EdFeld"};
};

TEST(QtOnX11Test, EveryWindowShownIsOnTopWithTheKeyboardAndClosingItGivesTheKeyboardBack) {
  if (!std::getenv("KW_X11_TEST")) GTEST_SKIP() << "runs in a ctest entry of its own, under an Xvfb of its own";
  TXvfb xvfb;
  if (xvfb.Display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  TXServer x(xvfb.Display());
  ASSERT_TRUE(x.Connected());
  // The main window, the window opened from it (an entry form's header), two windows the header
  // opens one after the other (the championships and the animals) and a list that each of them
  // opens: made for the first, it is shown again from the second, made after it.
  TFenster main("FHaupt", "Hauptfenster"), header("FKopf", "Kopf"), first("FErstes", "Meisterdaten"),
      second("FZweites", "Tierdaten"), list("FListe", "Farbliste");
  TQtFrontEnd front_end;
  // Where the X server stacks and sends the keys, and Qt's focus window, by the windows' captions.
  const auto state = [&] {
    const auto caption = [&](WId id) -> std::string {
      for (ui::TForm* f : {&main, &header, &first, &second, &list}) {
        auto* w = dynamic_cast<QWidget*>(f->Peer());
        if (w && w->internalWinId() == id && id != 0) return f->Caption();
      }
      return "(keines)";
    };
    QWindow* focus = QGuiApplication::focusWindow();
    return "oben " + caption(x.TopMostMapped()) + ", Tastatur " + caption(x.InputFocus()) + " / Qt " +
           caption(focus ? focus->winId() : 0);
  };
  const auto expected = [](const std::string& caption) {
    return "oben " + caption + ", Tastatur " + caption + " / Qt " + caption;
  };
  std::vector<std::string> seen, wanted;
  // Notes where the keyboard is once it is with `caption`'s window, or after two seconds.
  const auto look = [&](const std::string& when, const std::string& caption) {
    std::string now;
    for (QDeadlineTimer deadline(2000); (now = state()) != expected(caption) && !deadline.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    seen.push_back(when + ": " + now);
    wanted.push_back(when + ": " + expected(caption));
  };
  // `form` shown modally; `inside` runs once it is up, and then it is closed.
  const auto show_modal = [](ui::TForm& form, std::function<void()> inside) {
    QTimer::singleShot(0, [&form, inside] {
      inside();
      form.SetModalResult(ui::mrOk);
    });
    form.ShowModal();
  };
  main.Show();
  look("Start", "Hauptfenster");
  show_modal(header, [&] {
    look("Kopf", "Kopf");
    for (int showing = 1; showing <= 2; ++showing) {
      const std::string n = " " + std::to_string(showing);
      show_modal(first, [&] {
        look("Meisterdaten" + n, "Meisterdaten");
        show_modal(list, [&] { look("Farbliste aus Meisterdaten" + n, "Farbliste"); });
        look("nach Farbliste" + n, "Meisterdaten");
      });
      look("nach Meisterdaten" + n, "Kopf");
      show_modal(second, [&] {
        look("Tierdaten" + n, "Tierdaten");
        show_modal(list, [&] { look("Farbliste aus Tierdaten" + n, "Farbliste"); });
        look("nach Farbliste" + n, "Tierdaten");
      });
      look("nach Tierdaten" + n, "Kopf");
    }
  });
  look("nach Kopf", "Hauptfenster");
  main.Hide();
  EXPECT_EQ(seen, wanted);
}

}  // namespace
}  // namespace qtfe
#endif
