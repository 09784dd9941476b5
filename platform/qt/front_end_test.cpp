// The Qt front end driven through real widget events under the offscreen platform.
#include <gtest/gtest.h>

#if __has_include(<QTest>)
#include <QTest>
#define KW_HAVE_QTEST 1
#endif

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/test_support.h"
#include "platform/qt/form_window.h"
#include "platform/ui/db_controls.h"
#include "platform/qt/front_end.h"
#include "platform/qt/qt_keyboard_table_support.h"
#include "platform/qt/qt_user.h"
#include "platform/ui/application.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/string_grid.h"

#ifdef KW_HAVE_QTEST
namespace qtfe {
namespace {

class TFEingabe : public ui::TForm {
 public:
  TFEingabe() : ui::TForm("FEingabe") {
    SetCaption("Eingabe");
    SetWidth(300);
    SetHeight(160);
    EdAusnr.SetCharCase(ui::ecUpperCase);
    EdAusnr.OnExit = [this](ui::TObject&) { log.push_back("exit " + EdAusnr.Text()); };
    Panel1.SetAlign(ui::alBottom);
    Panel1.SetLayoutKind(ui::lkRow);
    BtnOK.SetCaption("&OK");
    BtnOK.SetDefault(true);
    BtnOK.OnClick = [this](ui::TObject&) {
      log.push_back("click OK");
      SetModalResult(ui::mrOk);
    };
    BtnAbbrechen.SetCaption("Abbrechen");
    BtnAbbrechen.SetCancel(true);
    BtnAbbrechen.SetModalResult(ui::mrCancel);
  }
  ui::TEdit EdAusnr{this, "EdAusnr"};
  ui::TEdit EdName{this, "EdName"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnOK{&Panel1, "BtnOK"};
  ui::TButton BtnAbbrechen{&Panel1, "BtnAbbrechen"};
  std::vector<std::string> log;
};

// Runs `steps` once the modal loop has started; a window still open after ten seconds is
// aborted, so a fault fails the test instead of hanging it.
void Later(std::function<void()> steps) {
  QTimer::singleShot(0, std::move(steps));
  QTimer::singleShot(10000, [] {
    const auto& stack = ui::Application().ModalStack();
    if (!stack.empty()) stack.back()->SetModalResult(ui::mrAbort);
  });
}

template <typename W>
W* Find(TFEingabe& form, const char* name) {
  auto* window = dynamic_cast<FormWindow*>(form.Peer());
  return window ? window->findChild<W*>(name) : nullptr;
}

TEST(QtFrontEndTest, TypingClickingAndKeysReachTheModel) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe form;
  TQtFrontEnd front_end;

  Later([&] {
    auto* edit = Find<QLineEdit>(form, "EdAusnr");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(edit->text(), "AB");  // the model's CharCase came back to the widget
    QTest::mouseClick(Find<QPushButton>(form, "BtnOK"), Qt::LeftButton);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(form.EdAusnr.Text(), "AB");
  EXPECT_EQ(form.log, (std::vector<std::string>{"exit AB", "click OK"}));

  // Esc clicks the cancel button; the program's caption change shows in the title.
  Later([&] {
    form.SetCaption("Eingabe 2");
    auto* window = dynamic_cast<FormWindow*>(form.Peer());
    EXPECT_EQ(window->windowTitle(), "Eingabe 2");
    QTest::keyClick(Find<QLineEdit>(form, "EdName"), Qt::Key_Escape);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);

  // Enter in an edit clicks the default button without leaving the edit.
  form.log.clear();
  Later([&] {
    auto* name = Find<QLineEdit>(form, "EdName");
    form.EdName.SetFocus();
    QTest::keyClicks(name, "Huhn");
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(form.EdName.Text(), "Huhn");
  EXPECT_EQ(form.log, (std::vector<std::string>{"click OK"}));

  // An OnExit that keeps the focus swallows the mouse click on OK.
  form.log.clear();
  form.EdName.OnExit = [&](ui::TObject&) {
    if (form.EdName.Text() == "X" && form.FocusingControl() != &form.BtnAbbrechen) form.EdName.SetFocus();
  };
  Later([&] {
    auto* name = Find<QLineEdit>(form, "EdName");
    form.EdName.SetFocus();
    name->selectAll();
    QTest::keyClicks(name, "X");
    QTest::mouseClick(Find<QPushButton>(form, "BtnOK"), Qt::LeftButton);
    EXPECT_TRUE(form.Showing());
    EXPECT_EQ(form.ActiveControl(), &form.EdName);
    QTest::mouseClick(Find<QPushButton>(form, "BtnAbbrechen"), Qt::LeftButton);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
  EXPECT_TRUE(form.log.empty());
}

// One default button per window on screen as in the model: a later change to the button that
// was the default does not make it the default again.
TEST(QtFrontEndTest, TheWidgetsFollowTheOneDefaultButton) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe form;
  TQtFrontEnd front_end;
  bool ok_default = true, cancel_default = false;
  Later([&] {
    form.BtnAbbrechen.SetDefault(true);
    form.BtnOK.SetCaption("&Übernehmen");
    ok_default = Find<QPushButton>(form, "BtnOK")->isDefault();
    cancel_default = Find<QPushButton>(form, "BtnAbbrechen")->isDefault();
    form.SetModalResult(ui::mrCancel);
  });
  form.ShowModal();
  EXPECT_FALSE(ok_default);
  EXPECT_TRUE(cancel_default);
}

TEST(QtFrontEndTest, ACloseCheckThatShowsAWindowRunsOnce) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe outer, inner;
  TQtFrontEnd front_end;
  int checks = 0;
  outer.OnCloseQuery = [&](ui::TObject&, bool&) {
    if (++checks > 3) return;  // the fault showed the inner window again and again
    QTimer::singleShot(0, [&] { QTest::mouseClick(Find<QPushButton>(inner, "BtnOK"), Qt::LeftButton); });
    EXPECT_EQ(inner.ShowModal(), ui::mrOk);
  };
  Later([&] { QTest::mouseClick(Find<QPushButton>(outer, "BtnOK"), Qt::LeftButton); });
  EXPECT_EQ(outer.ShowModal(), ui::mrOk);
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(outer.Showing());
  EXPECT_TRUE(ui::Application().ModalStack().empty());
}

TEST(QtFrontEndTest, ATypedCharactersKeyUpReachesTheModel) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe form;
  TQtFrontEnd front_end;
  // A full number moves on by itself on the key-up of its last character; the next
  // character then goes to the field that has the focus, as at a keyboard.
  std::vector<std::uint16_t> released;
  form.EdAusnr.OnKeyUp = [&](ui::TObject&, std::uint16_t& key, ui::TShiftState) {
    released.push_back(key);
    if (form.EdAusnr.Text().size() == 2) form.EdName.SetFocus();
  };
  Later([&] {
    auto* edit = Find<QLineEdit>(form, "EdAusnr");
    form.EdAusnr.SetFocus();
    QTest::keyClicks(edit, "a7x");
    QTest::mouseClick(Find<QPushButton>(form, "BtnOK"), Qt::LeftButton);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(form.EdAusnr.Text(), "A7");
  EXPECT_EQ(form.EdName.Text(), "x");
  EXPECT_EQ(released, (std::vector<std::uint16_t>{'A', '7'}));
}

// A key held down acts only in the window where it went down: Return held in a field that refuses
// it brings one message, which its repeats never close before it is read, and a key held in the
// field afterwards types its repeats there.
TEST(QtFrontEndTest, AHeldKeyRefusedByAFieldBringsOneMessageAndRepeatsOnlyInItsWindow) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe form;
  TQtFrontEnd front_end;
  int refusals = 0;
  form.EdName.OnKeyDown = [&](ui::TObject&, std::uint16_t& key, ui::TShiftState) {
    if (key != ui::VK_RETURN) return;
    key = 0;
    ++refusals;
    ui::ShowMessage("Verkaufs-Preis verkehrt");
  };
  std::string open_after_release;
  TModalWatch watch(1000);
  Later([&] {
    FocusControl(form.EdName);
    HoldAtKeyboard("\r", 6, [&] {
      open_after_release = ShownMessageText();
      if (!open_after_release.empty()) TypeAtKeyboard("\r");
    });
    HoldAtKeyboard("7", 4, [] {});
    EXPECT_TRUE(MouseClick(form.BtnOK));
  });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(open_after_release, "Verkaufs-Preis verkehrt");
  EXPECT_EQ(form.EdName.Text(), "77777");
  EXPECT_EQ(watch.Closed(), std::vector<std::string>{});
}

// A window with a button of each kind a key presses, and a field, a list and a grid a held key
// types in or moves through.
class TFTasten : public ui::TForm {
 public:
  TFTasten() : ui::TForm("FTasten") {
    SetCaption("Tasten");
    SetWidth(400);
    SetHeight(360);
    for (int i = 0; i < 30; ++i) LBListe.Items().Add("Zeile " + std::to_string(i));
    SGTabelle.SetColCount(2);
    SGTabelle.SetRowCount(30);
    Panel1.SetAlign(ui::alBottom);
    Panel1.SetLayoutKind(ui::lkRow);
    BtnSpeichern.SetCaption("Speichern");
    BtnSpeichern.SetDefault(true);
    BtnLoeschen.SetCaption("&Löschen");
    BtnAbbrechen.SetCaption("Abbrechen");
    BtnAbbrechen.SetCancel(true);
    CBMarke.SetCaption("Marke");
    for (ui::TButton* b : {&BtnSpeichern, &BtnLoeschen, &BtnAbbrechen})
      b->OnClick = [this, b](ui::TObject&) { clicks.push_back(b->Name()); };
  }
  ui::TEdit EdName{this, "EdName"};
  ui::TListBox LBListe{this, "LBListe"};
  ui::TStringGrid SGTabelle{this, "SGTabelle"};
  ui::TCheckBox CBMarke{this, "CBMarke"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnSpeichern{&Panel1, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&Panel1, "BtnLoeschen"};
  ui::TButton BtnAbbrechen{&Panel1, "BtnAbbrechen"};
  std::vector<std::string> clicks;
};

// A key held down (its press, 20 auto-repeats as Qt hands them on, marked or not, and its release)
// presses a button once, however the key reaches it: Return on the default or a focused button,
// Space on a focused button or box, Alt and its letter, Esc on the cancel button. Its repeats
// still type in a field and move in a list and a grid.
TEST(QtFrontEndTest, AHeldKeyPressesAButtonOnceAndStillTypesAndMoves) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  struct TRow {
    const char* name;
    const char* in;
    std::function<void(std::function<void()>)> hold;
    std::string outcome;
  };
  const auto key = [](const char* k) {
    return [k](std::function<void()> up) { HoldAtKeyboard(k, 20, std::move(up)); };
  };
  const std::vector<TRow> rows = {
      {"Return im Feld", "EdName", key("\r"), "BtnSpeichern|Marke 0|x|Liste 0|Tabelle 1"},
      {"Return auf Löschen", "BtnLoeschen", key("\r"), "BtnLoeschen|Marke 0|x|Liste 0|Tabelle 1"},
      {"Leertaste auf Löschen", "BtnLoeschen", key(" "), "BtnLoeschen|Marke 0|x|Liste 0|Tabelle 1"},
      {"Alt+L im Feld", "EdName",
       [](std::function<void()> up) { HoldAltAtKeyboard('l', 20, std::move(up)); },
       "BtnLoeschen|Marke 0|x|Liste 0|Tabelle 1"},
      {"Esc im Feld", "EdName", key("\x1b"), "BtnAbbrechen|Marke 0|x|Liste 0|Tabelle 1"},
      {"Leertaste auf dem Kasten", "CBMarke", key(" "), "|Marke 1|x|Liste 0|Tabelle 1"},
      {"a im Feld", "EdName", key("a"), "|Marke 0|" + std::string(21, 'a') + "|Liste 0|Tabelle 1"},
      {"Pfeil nach unten in der Liste", "LBListe",
       [](std::function<void()> up) { HoldArrowAtKeyboard(TArrow::kDown, 20, std::move(up)); },
       "|Marke 0|x|Liste 21|Tabelle 1"},
      {"Pfeil nach unten in der Tabelle", "SGTabelle",
       [](std::function<void()> up) { HoldArrowAtKeyboard(TArrow::kDown, 20, std::move(up)); },
       "|Marke 0|x|Liste 0|Tabelle 22"},
  };
  for (const TRow& row : rows) {
    TFTasten form;
    TQtFrontEnd front_end;
    TModalWatch watch(1000);
    form.EdName.SetText("x");
    form.LBListe.SetItemIndex(0);
    form.SGTabelle.SetRow(1);
    Later([&] {
      for (ui::TControl* c : std::initializer_list<ui::TControl*>{&form.EdName, &form.LBListe, &form.SGTabelle,
                                                                   &form.CBMarke, &form.BtnLoeschen})
        if (c->Name() == row.in) FocusControl(*c);
      // What the field holds is replaced by what is typed, as the focus arriving selects it.
      row.hold([&] { form.SetModalResult(ui::mrOk); });
    });
    form.ShowModal();
    std::string clicks;
    for (const std::string& c : form.clicks) clicks += (clicks.empty() ? "" : ",") + c;
    EXPECT_EQ(clicks + "|Marke " + (form.CBMarke.Checked() ? "1" : "0") + "|" + form.EdName.Text() + "|Liste " +
                  std::to_string(form.LBListe.ItemIndex()) + "|Tabelle " + std::to_string(form.SGTabelle.Row()),
              row.outcome)
        << row.name;
    EXPECT_EQ(watch.Closed(), std::vector<std::string>{}) << row.name;
  }
}

// A handler that sets the focus and then disables or hides the control that had it: the focus
// stays where the handler put it, and the next key typed lands there.
TEST(QtFrontEndTest, AControlDisabledOrHiddenUnderTheFocusDoesNotMoveItOn) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const bool hide : {false, true}) {
    TFEingabe form;
    form.BtnOK.SetDefault(false);
    form.BtnOK.OnClick = [&](ui::TObject&) {
      form.EdAusnr.SetFocus();
      if (hide)
        form.BtnOK.SetVisible(false);
      else
        form.BtnOK.SetEnabled(false);
    };
    TQtFrontEnd front_end;
    Later([&] {
      WhenShown(form, [&] {
        form.BtnOK.SetFocus();
        dynamic_cast<FormWindow*>(form.Peer())->SyncFocus();
        TypeAtKeyboard("\r7");
        EXPECT_EQ(form.ActiveControl(), &form.EdAusnr) << (hide ? "hidden" : "disabled");
        form.SetModalResult(ui::mrCancel);
      });
    });
    form.ShowModal();
    EXPECT_EQ(form.EdAusnr.Text(), "7") << (hide ? "hidden" : "disabled");
  }
}

// A field whose OnExit disables or hides a control while the user clicks away from it: the
// field disabling itself lets the focus go to the field clicked, where the keys typed land; the
// field clicked, disabled by it, is not entered, and the focus and the keys typed next stay in
// the field, without an error.
TEST(QtFrontEndTest, AControlDisabledWhileTheFocusMovesIsNotEntered) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  const struct {
    const char* how;
    bool itself;
    bool hide;
    std::string focus, ausnr, name;
  } cases[] = {
      {"disables itself", true, false, "EdName", "", "x"},
      {"hides itself", true, true, "EdName", "", "x"},
      {"disables the field clicked", false, false, "EdAusnr", "X", ""},
      {"hides the field clicked", false, true, "EdAusnr", "X", ""},
  };
  for (const auto& c : cases) {
    TFEingabe form;
    bool leaving = true;
    std::vector<std::string> entered;
    form.EdName.OnEnter = [&](ui::TObject&) { entered.push_back("EdName"); };
    form.EdAusnr.OnExit = [&](ui::TObject&) {
      if (!std::exchange(leaving, false)) return;
      ui::TControl& control = c.itself ? static_cast<ui::TControl&>(form.EdAusnr) : form.EdName;
      if (c.hide)
        control.SetVisible(false);
      else
        control.SetEnabled(false);
    };
    std::string focus;
    const auto closed = ShowAndRun(form, [&] {
      EXPECT_TRUE(MouseClick(form.EdName)) << c.how;
      const ui::TControl* f = FocusedControl();
      focus = f ? f->Name() : "(keines)";
      TypeAtKeyboard("x");
      form.SetModalResult(ui::mrCancel);
    }, 3000);
    EXPECT_EQ(focus, c.focus) << c.how;
    EXPECT_EQ(form.EdAusnr.Text(), c.ausnr) << c.how;
    EXPECT_EQ(form.EdName.Text(), c.name) << c.how;
    EXPECT_EQ(entered, c.itself ? std::vector<std::string>{"EdName"} : std::vector<std::string>{}) << c.how;
    EXPECT_EQ(closed, std::vector<std::string>{}) << c.how;
  }
}

// A window that gets the keyboard back after a modal window closed, its focused control disabled
// or hidden meanwhile: the focus goes back to the control that had it before (a field the window
// started in has none: on to the next that Tab reaches), and the keys typed land there.
TEST(QtFrontEndTest, TheKeyboardGivenBackPassesAFieldDisabledMeanwhile) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  for (const bool from_button : {false, true}) {
    for (const bool hide : {false, true}) {
      TFEingabe outer, inner;
      inner.SetCaption("Frage");
      ui::TControl& gone = from_button ? static_cast<ui::TControl&>(outer.BtnOK) : outer.EdAusnr;
      const std::string how = gone.Name() + (hide ? " hidden" : " disabled");
      std::string focus, model;
      const auto closed = ShowAndRun(outer, [&] {
        if (from_button) {
          EXPECT_TRUE(MouseClick(outer.EdName));
          TypeAtKeyboard("\t");
        } else {
          EXPECT_TRUE(MouseClick(outer.EdAusnr));
        }
        WhenShown(inner, [&] {
          if (hide)
            gone.SetVisible(false);
          else
            gone.SetEnabled(false);
          TypeAtKeyboard("\r");
        });
        inner.ShowModal();
        focus = kwtest::FocusName(outer);
        model = outer.ActiveControl() ? outer.ActiveControl()->Name() : "(keines)";
        TypeAtKeyboard("x");
        outer.SetModalResult(ui::mrCancel);
      }, 3000);
      EXPECT_EQ(focus, "EdName") << how;
      EXPECT_EQ(model, "EdName") << how;
      EXPECT_EQ(outer.EdName.Text(), "x") << how;
      EXPECT_EQ(closed, std::vector<std::string>{}) << how;
    }
  }
}

// A button that asks the platform's question and then disables itself, reached from a field by
// mouse or by keyboard: once the window has the keyboard back (later under an X server), the
// focus is back in the field, and the keys typed land there.
TEST(QtFrontEndTest, AButtonDisabledAfterAQuestionHandsTheFocusBack) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  for (const bool by_mouse : {true, false}) {
    const std::string how = by_mouse ? "click" : "Tab, Space";
    TFEingabe form;
    form.BtnOK.SetDefault(false);
    int asked = 0;
    form.BtnOK.OnClick = [&](ui::TObject&) {
      ++asked;
      WhenMessageShown([] { TypeAtKeyboard("\x1b"); });  // "Nein"
      ui::MessageDlg("Wirklich?", ui::mtConfirmation, ui::mbYes | ui::mbNo);
      form.BtnOK.SetEnabled(false);
    };
    std::string focus, model;
    const auto closed = ShowAndRun(form, [&] {
      EXPECT_TRUE(MouseClick(form.EdName));
      if (by_mouse)
        EXPECT_TRUE(MouseClick(form.BtnOK));
      else
        TypeAtKeyboard("\t ");
      focus = kwtest::FocusName(form);
      model = form.ActiveControl() ? form.ActiveControl()->Name() : "(keines)";
      TypeAtKeyboard("x");
      form.SetModalResult(ui::mrCancel);
    }, 5000);
    EXPECT_EQ(asked, 1) << how;
    EXPECT_EQ(focus, "EdName") << how;
    EXPECT_EQ(model, "EdName") << how;
    EXPECT_EQ(form.EdName.Text(), "x") << how;
    EXPECT_EQ(closed, std::vector<std::string>{}) << how;
  }
}

// A click on a disabled field (Qt passes the mouse through the window's filter all the same)
// neither moves the focus nor runs the exit of the field that has it: the keys typed next land
// where the focus was.
TEST(QtFrontEndTest, AClickOnADisabledFieldLeavesTheFocusWhereItIs) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the run names another
  TFEingabe form;
  form.EdAusnr.SetText("31");
  form.EdAusnr.SetEnabled(false);
  std::string focus;
  const auto closed = ShowAndRun(form, [&] {
    EXPECT_TRUE(MouseClick(form.EdName));
    EXPECT_TRUE(MouseClick(form.EdAusnr));
    const ui::TControl* f = form.ActiveControl();
    focus = f ? f->Name() : "(keines)";
    TypeAtKeyboard("32");
    form.SetModalResult(ui::mrCancel);
  }, 3000);
  EXPECT_EQ(focus, "EdName");
  EXPECT_EQ(form.EdAusnr.Text(), "31");
  EXPECT_EQ(form.EdName.Text(), "32");
  EXPECT_EQ(form.log, std::vector<std::string>{});
  EXPECT_EQ(closed, std::vector<std::string>{});
}

// The file dialog behind a preview's "Speichern" and the printer dialog are Qt's own: they
// speak German with Qt's German texts loaded.
TEST(QtFrontEndTest, ThePlatformsDialogsSpeakGerman) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TQtFrontEnd front_end;
  EXPECT_EQ(TQtFrontEnd::PlatformText("QFileDialog", "Look in:"), "Suchen in:");
  EXPECT_EQ(TQtFrontEnd::PlatformText("QFileDialog", "File &name:"), "Datei&name:");
  EXPECT_EQ(TQtFrontEnd::PlatformText("QPlatformTheme", "Cancel"), "Abbrechen");
}

class TFListe : public ui::TForm {
 public:
  TFListe() : ui::TForm("FListe") {
    SetCaption("Aussteller wählen");
    SetWidth(360);
    SetHeight(260);
    DBGrid1.SetAlign(ui::alClient);
  }
  ui::TDBGrid DBGrid1{this, "DBGrid1"};
};

TEST(QtFrontEndTest, ThePointerComingOverAControlReachesTheModel) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFEingabe form;
  TQtFrontEnd front_end;
  std::vector<std::string> entered;
  form.BtnOK.OnMouseEnter = [&](ui::TObject&) { entered.push_back("BtnOK"); };
  form.Panel1.OnMouseEnter = [&](ui::TObject&) { entered.push_back("Panel1"); };
  Later([&] {
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(Find<QPushButton>(form, "BtnOK"), &enter);
    QCoreApplication::sendEvent(Find<QWidget>(form, "Panel1"), &enter);
    form.SetModalResult(ui::mrCancel);
  });
  form.ShowModal();
  EXPECT_EQ(entered, (std::vector<std::string>{"BtnOK", "Panel1"}));
}

TEST(QtFrontEndTest, DataGridFollowsTheDatasetBothWays) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  db::TMemoryDataSet dataset;
  db::testing::FillExhibitors(dataset, {"Adler", "Bär", "Citron", "Dohle"});
  db::TDataSource source(&dataset);
  TFListe form;
  form.DBGrid1.SetDataSource(&source);
  std::string clicked;
  form.DBGrid1.OnCellClick = [&](ui::TColumn& column) { clicked = dataset.FieldByName(column.FieldName).AsString(); };
  TQtFrontEnd front_end;
  const std::string png = (std::filesystem::temp_directory_path() / "kw_dbgrid.png").string();
  ASSERT_TRUE(front_end.SaveSnapshot(form, png));
  auto* window = dynamic_cast<FormWindow*>(form.Peer());
  auto* table = window->findChild<QTableWidget*>("DBGrid1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "NAME");
  EXPECT_EQ(table->item(1, 1)->text(), "Bär");
  form.DBGrid1.SetFocus();
  QTest::keyClick(table, Qt::Key_Down);
  EXPECT_EQ(dataset.RecNo(), 2);
  EXPECT_EQ(table->currentRow(), 1);
  dataset.Last();
  EXPECT_EQ(table->currentRow(), 3);
  const QRect cell = table->visualItemRect(table->item(2, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clicked, "Citron");
  form.Close();
  std::filesystem::remove(png);
}

// A grid with an editable column, a button with an Alt shortcut and a default button, as the
// entry forms have them.
class TFGitter : public ui::TForm {
 public:
  TFGitter() : ui::TForm("FGitter") {
    SetCaption("Gitter");
    SetWidth(420);
    SetHeight(300);
    Grid.SetAlign(ui::alClient);
    Grid.SetColCount(3);
    Grid.SetRowCount(6);
    Grid.Options().Editing = true;
    Panel1.SetAlign(ui::alBottom);
    Panel1.SetLayoutKind(ui::lkRow);
    BtnFertig.SetCaption("&Bogen ist fertig");
    BtnFertig.OnClick = [this](ui::TObject&) {
      log.push_back("fertig " + Grid.Cells(2, 1));
      SetModalResult(ui::mrOk);
    };
    BtnAbbrechen.SetCaption("Alles Abbrechen");
    BtnAbbrechen.SetDefault(true);
    BtnAbbrechen.OnClick = [this](ui::TObject&) { log.push_back("abbrechen"); };
    OnCloseQuery = [this](ui::TObject&, bool&) { log.push_back("close " + Grid.Cells(2, 1)); };
  }
  QTableWidget* Table() { return dynamic_cast<FormWindow*>(Peer())->findChild<QTableWidget*>("Grid"); }
  // The middle of a cell, in the coordinates of the table's viewport (where the mouse goes).
  QPoint CellCentre(int col, int row) { return Table()->visualItemRect(Table()->item(row, col)).center(); }
  void ClickCell(int col, int row) { QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, CellCentre(col, row)); }

  ui::TStringGrid Grid{this, "Grid"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnFertig{&Panel1, "BtnFertig"};
  ui::TButton BtnAbbrechen{&Panel1, "BtnAbbrechen"};
  std::vector<std::string> log;
};

// A key goes where a user's key goes: to the widget that has the focus.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
}

// What is typed into a cell is in the cell whatever reads the grid next: the button's Alt
// shortcut, a mouse click on it, or the window's close box.
TEST(QtFrontEndTest, ATypedCellIsInTheGridBeforeAnythingReadsIt) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const struct {
    const char* finish;
    std::function<void(TFGitter&)> act;
    std::vector<std::string> read;
  } cases[] = {
      {"Alt+B", [](TFGitter&) { Key(Qt::Key_B, Qt::AltModifier); }, {"fertig 30", "close 30"}},
      {"mouse", [](TFGitter& f) { MouseClick(f.BtnFertig); }, {"fertig 30", "close 30"}},
      {"close box", [](TFGitter& f) { dynamic_cast<FormWindow*>(f.Peer())->close(); }, {"close 30"}},
  };
  for (const auto& c : cases) {
    TFGitter form;
    TQtFrontEnd front_end;
    Later([&] {
      WhenShown(form, [&] {
        form.ClickCell(2, 1);
        TypeAtKeyboard("30");
        c.act(form);
      });
    });
    form.ShowModal();
    EXPECT_EQ(form.log, c.read) << c.finish;
  }
}

// Return in a cell being edited ends the edit and keeps the grid; the next key replaces the
// cell's text, and Return with no edit going on is the default button's. The caret moves with
// the arrow keys inside the cell being edited.
TEST(QtFrontEndTest, ReturnInACellBeingEditedEndsTheEdit) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFGitter form;
  TQtFrontEnd front_end;
  std::vector<std::string> after_return;
  Later([&] {
    WhenShown(form, [&] {
      form.ClickCell(2, 1);
      TypeAtKeyboard("30");
      Key(Qt::Key_Left);
      TypeAtKeyboard("5\r");
      after_return = form.log;
      after_return.push_back(form.Grid.Cells(2, 1));
      TypeAtKeyboard("7\r\r");
      form.SetModalResult(ui::mrCancel);
    });
  });
  form.ShowModal();
  EXPECT_EQ(after_return, std::vector<std::string>{"350"});
  EXPECT_EQ(form.Grid.Cells(2, 1), "7");
  EXPECT_EQ(form.log, (std::vector<std::string>{"abbrechen", "close 7"}));
}

// A row dragged by its fixed cell, and a column by its heading, land where the mouse lets go,
// and the window hears of it; a drag that starts on an ordinary cell moves nothing.
TEST(QtFrontEndTest, RowsAndColumnsMoveWithTheMouse) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TFGitter form;
  TQtFrontEnd front_end;
  form.Grid.Options().RowMoving = true;
  form.Grid.Options().ColMoving = true;
  for (int r = 1; r <= 4; ++r) form.Grid.SetCells(1, r, std::string(1, static_cast<char>('A' + r - 1)));
  form.Grid.SetCells(1, 0, "Farbe");
  form.Grid.SetCells(2, 0, "Schl");
  std::vector<std::string> moved;
  form.Grid.OnRowMoved = [&](ui::TObject&, bool, int from, int to) {
    moved.push_back("row " + std::to_string(from) + "->" + std::to_string(to));
  };
  form.Grid.OnColumnMoved = [&](ui::TObject&, bool, int from, int to) {
    moved.push_back("col " + std::to_string(from) + "->" + std::to_string(to));
  };
  const auto drag = [&](QPoint from, QPoint to) {
    QWidget* viewport = form.Table()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
  };
  std::vector<std::string> column, shown_headings;
  Later([&] {
    WhenShown(form, [&] {
      drag(form.CellCentre(0, 1), form.CellCentre(0, 3));
      drag(form.CellCentre(1, 4), form.CellCentre(1, 1));
      for (int r = 1; r <= 4; ++r) column.push_back(form.Table()->item(r, 1)->text().toStdString());
      drag(form.CellCentre(1, 0), form.CellCentre(2, 0));
      // Each heading is taken where it now stands and dropped on the other: back and forth again.
      drag(form.CellCentre(1, 0), form.CellCentre(2, 0));
      drag(form.CellCentre(2, 0), form.CellCentre(1, 0));
      // What the user sees from left to right, column by column.
      const int y = form.CellCentre(1, 0).y();
      for (int x = 1; x < form.Table()->viewport()->width(); x += 4) {
        const QTableWidgetItem* item = form.Table()->itemAt(x, y);
        const std::string text = item ? item->text().toStdString() : std::string();
        if (!text.empty() && (shown_headings.empty() || shown_headings.back() != text)) shown_headings.push_back(text);
      }
      form.SetModalResult(ui::mrCancel);
    });
  });
  form.ShowModal();
  EXPECT_EQ(column, (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(moved, (std::vector<std::string>{"row 1->3", "col 1->2", "col 2->1", "col 2->1"}));
  // The column moved and kept its index: its heading and cells are still those of column 1.
  EXPECT_EQ(form.Grid.Cells(1, 0), "Farbe");
  EXPECT_EQ(form.Grid.Cells(1, 3), "A");
  EXPECT_EQ(form.Grid.ColumnAt(2), 1);
  EXPECT_EQ(shown_headings, (std::vector<std::string>{"Schl", "Farbe"}));
}

}  // namespace
}  // namespace qtfe
#endif
