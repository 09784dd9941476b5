// Modal windows, message boxes, timers and the driver's verdicts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/headless_driver.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"

namespace ui {
namespace {

// A window with a button that opens the next window of a chain.
class TFLevel : public TForm {
 public:
  // Clicking BtnWeiter opens the next window from inside this window's own click, so a chain of
  // these forms nests as deep as it is long.
  TFLevel(std::string name, TFLevel* next) : TForm(std::move(name)), next_(next) {
    SetCaption("Ebene " + Name());
    BtnWeiter.SetCaption("&Weiter");
    BtnWeiter.OnClick = [this](TObject&) {
      // ShowModal returns only after the next window has closed, so the label below is written
      // last. Without a next window it shows the answer already held, mrNone at first.
      if (next_) answer = next_->ShowModal();
      LAntwort.SetCaption(std::to_string(answer));
    };
    BtnOK.SetCaption("OK");
    BtnOK.SetModalResult(mrOk);
    // Counts showings. A test that assigns its own OnShow replaces this counter.
    OnShow = [this](TObject&) { ++shows; };
  }
  TLabel LAntwort{this, "LAntwort"};
  TButton BtnWeiter{this, "BtnWeiter"};
  TButton BtnOK{this, "BtnOK"};
  TModalResult answer = mrNone;
  int shows = 0;

 private:
  TFLevel* next_;
};

class ModalTest : public ::testing::Test {
 protected:
  // A failure still recorded at the end fails the test, even if its exception was caught. Tests
  // that provoke one on purpose must therefore empty the list with TakeFailures().
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }
  // As a fixture member it is installed before the test body creates its windows and outlives
  // them.
  THeadlessDriver driver;
};

TEST_F(ModalTest, ThreeWindowsDeep) {
  // Declared from the innermost outwards, because each window takes the address of the one it
  // opens.
  TFLevel c("C", nullptr), b("B", &c), a("A", &b);
  std::vector<std::string> seen;
  driver.OnWindow("A", [&](TForm&) {
    seen.push_back("A");
    driver.Click(a.BtnWeiter);
    // The click above returns only when B and C are both closed, so A is the active window again.
    EXPECT_TRUE(a.Active());
    driver.Click(a.BtnOK);
  });
  driver.OnWindow("B", [&](TForm&) {
    seen.push_back("B");
    EXPECT_FALSE(a.Active());
    // The attempt throws and is also recorded; that is the single failure taken out further down.
    EXPECT_THROW(driver.Click(a.BtnOK), EHeadlessFailure);  // covered by B
    driver.Click(b.BtnWeiter);
    // Closing by the title bar gives mrCancel, which becomes a.answer, while C's OK button gives
    // b.answer mrOk.
    driver.CloseBox(b);
  });
  driver.OnWindow("C", [&](TForm&) {
    seen.push_back("C");
    EXPECT_EQ(Application().ModalStack().size(), 3u);
    driver.Click(c.BtnOK);
  });
  EXPECT_EQ(a.ShowModal(), mrOk);
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(b.answer, mrOk);
  EXPECT_EQ(a.answer, mrCancel);
  EXPECT_TRUE(Application().ModalStack().empty());
  // Checks that the refused click in B's handler was the only failure, and clears it so that
  // TearDown passes.
  EXPECT_EQ(driver.TakeFailures().size(), 1u);
  // Shown again, A keeps its values and its focus (BtnOK, clicked last): Enter clicks it.
  driver.OnWindow("A", [&](TForm&) {
    EXPECT_EQ(a.ActiveControl(), &a.BtnOK);
    driver.Enter(a);
  });
  EXPECT_EQ(a.ShowModal(), mrOk);
  EXPECT_EQ(a.shows, 2);
  EXPECT_EQ(a.LAntwort.Caption(), std::to_string(mrCancel));
}

// A close check (and an OnClose) that shows another modal window runs once per close: the
// events after the inner window closes find the outer close under way.
TEST_F(ModalTest, ACloseCheckThatShowsAWindowRunsOnce) {
  TFLevel inner("Inner", nullptr), outer("Outer", nullptr);
  int checks = 0, closes = 0;
  // Lets the first close attempt be refused and the second go through, so both outcomes of the
  // check are covered.
  bool refuse = true;
  outer.OnCloseQuery = [&](TObject&, bool& can_close) {
    ++checks;
    inner.ShowModal();
    can_close = !refuse;
  };
  outer.OnClose = [&](TObject&, TCloseAction&) {
    ++closes;
    // Shows a second modal window while Outer is already closing. If the events of Inner started
    // the close again, the counts below would be higher.
    inner.ShowModal();
  };
  int inner_shown = 0;
  driver.OnWindow("Inner", [&](TForm&) {
    ++inner_shown;
    driver.Click(inner.BtnOK);
  });
  // Valid for one showing only, whereas the OnWindow rule for Inner serves all of its showings.
  driver.ExpectWindow("Outer", [&](TForm&) {
    driver.Click(outer.BtnOK);  // refused: the window stays, its result cleared
    EXPECT_TRUE(outer.Showing());
    EXPECT_EQ(outer.ModalResult(), mrNone);
    EXPECT_EQ(checks, 1);
    refuse = false;
    driver.CloseBox(outer);
  });
  EXPECT_EQ(outer.ShowModal(), mrCancel);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(closes, 1);
  // Two close checks and one OnClose each show Inner once: 2 + 1 = 3.
  EXPECT_EQ(inner_shown, 3);
  EXPECT_TRUE(Application().ModalStack().empty());
}

TEST_F(ModalTest, UnexpectedWindowFailsWithCaptionAndText) {
  TFLevel a("A", nullptr);
  // Gives the window a text of its own, so the test can see that the failure message quotes labels
  // as well as the caption.
  a.LAntwort.SetCaption("Bitte warten");
  EXPECT_THROW(a.ShowModal(), EHeadlessFailure);
  ASSERT_EQ(driver.Failures().size(), 1u);
  EXPECT_NE(driver.Failures()[0].find("'Ebene A'"), std::string::npos);
  EXPECT_NE(driver.Failures()[0].find("Bitte warten"), std::string::npos);
  // ShowModal was left by an exception, yet the window must be hidden and off the modal stack, or
  // it would block later windows.
  EXPECT_FALSE(a.Showing());
  EXPECT_TRUE(Application().ModalStack().empty());
  driver.TakeFailures();
}

TEST_F(ModalTest, ErrorInOnShowLeavesTheWindowClosed) {
  TFLevel b("B", nullptr), a("A", &b);
  // Replaces the counting handler. The exception leaves ShowModal inside the click of BtnWeiter,
  // before answer is assigned.
  b.OnShow = [](TObject&) { throw rtl::EConvertError("kaputt"); };
  // Must be registered before A is shown, as the message box appears while A's handler is still
  // running.
  driver.ExpectMessage("kaputt");
  driver.ExpectWindow("A", [&](TForm&) {
    driver.Click(a.BtnWeiter);  // B fails to show; the error reaches the message box
    EXPECT_FALSE(b.Showing());
    EXPECT_TRUE(a.Active());
    driver.Click(a.BtnOK);
  });
  EXPECT_EQ(a.ShowModal(), mrOk);
  EXPECT_TRUE(Application().ModalStack().empty());
}

TEST_F(ModalTest, WindowLeftOpenByItsHandlerFails) {
  TFLevel a("A", nullptr);
  // The handler returns without closing anything, which the driver must report instead of waiting
  // for ever.
  driver.ExpectWindow("A", [](TForm&) {});
  EXPECT_THROW(a.ShowModal(), EHeadlessFailure);
  EXPECT_NE(driver.TakeFailures().at(0).find("still open"), std::string::npos);
}

TEST_F(ModalTest, MessageBoxesAreAnsweredAndRecorded) {
  Application().SetTitle("Kammwerk");
  // The three rules cover the ways of matching: the full text, the whole caption, and a part of
  // the text. ExpectMessage without an answer gives mrOk.
  driver.ExpectMessage("Wirklich löschen?", mrYes);
  driver.OnMessage("Sicherheitsabfrage", mrOk);
  driver.ExpectMessage("gespeichert");
  EXPECT_EQ(MessageDlg("Wirklich löschen?", mtConfirmation, mbYesNo), mrYes);
  EXPECT_EQ(Application().MessageBox("Daten werden überschrieben", "Sicherheitsabfrage", MB_OKCANCEL), IDOK);
  ShowMessage("Daten gespeichert");
  ASSERT_EQ(driver.Messages().size(), 3u);
  const TMessageRequest& question = driver.Messages()[0].request;
  EXPECT_EQ(question.caption, "Bestätigen");
  EXPECT_EQ(question.buttons, (std::vector<TModalResult>{mrYes, mrNo}));
  // No is the default button of this question, so pressing Enter does not confirm it.
  EXPECT_EQ(question.default_button, mrNo);
  // ShowMessage takes its caption from the application title set at the top of the test.
  EXPECT_EQ(driver.Messages()[2].request.caption, "Kammwerk");
  EXPECT_TRUE(driver.PendingExpectations().empty());

  EXPECT_THROW(ShowMessage("Niemand erwartet mich"), EHeadlessFailure);
  EXPECT_NE(driver.TakeFailures().at(0).find("Niemand erwartet mich"), std::string::npos);
  driver.ExpectMessage("Frage", mrCancel);
  EXPECT_THROW(MessageDlg("Frage", mtConfirmation, mbYesNo), EHeadlessFailure);  // no such button
  driver.TakeFailures();
}

TEST_F(ModalTest, TimersFireWhenTimeIsAdvanced) {
  TFLevel a("A", nullptr);
  TTimer timer("Timer1");
  timer.SetEnabled(false);
  timer.SetInterval(1000);
  std::vector<std::uint64_t> ticks;
  // Now() is read inside the handler, so the list shows the time at which each tick was due, not
  // the end of the AdvanceTime step.
  timer.OnTimer = [&](TObject&) {
    ticks.push_back(driver.Now());
    // The third tick closes the window, which ends the while loop in the window's handler.
    if (ticks.size() == 3) a.Close();
  };
  a.OnShow = [&](TObject&) { timer.SetEnabled(true); };
  a.OnClose = [&](TObject&, TCloseAction&) { timer.SetEnabled(false); };
  // Moves the clock to 5000 with the timer off. The timer starts when A is shown, so its first
  // tick is due at 5000 + 1000 = 6000.
  driver.AdvanceTime(5000);  // stopped: nothing
  driver.ExpectWindow("A", [&](TForm&) {
    // Stops at 5999, one millisecond before the first tick.
    driver.AdvanceTime(999);
    EXPECT_TRUE(ticks.empty());
    while (a.Showing()) driver.AdvanceTime(500);
  });
  a.ShowModal();
  // The steps of 500 end at 6499, 6999, 7499 and so on, yet the ticks are stamped 6000, 7000 and
  // 8000.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{6000, 7000, 8000}));
  // OnClose has switched the timer off, so ten more seconds add no tick.
  driver.AdvanceTime(10000);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(ModalTest, CheckBoxAndRadioClickAlsoWhenSetByProgram) {
  TFLevel a("A", nullptr);
  TCheckBox cb(&a, "CbJa");
  TRadioButton r1(&a, "Rb1"), r2(&a, "Rb2");
  int cb_clicks = 0, r_clicks = 0;
  cb.OnClick = [&](TObject&) { ++cb_clicks; };
  r1.OnClick = r2.OnClick = [&](TObject&) { ++r_clicks; };
  cb.SetChecked(true);
  cb.SetChecked(true);
  r1.SetChecked(true);
  r2.SetChecked(true);
  // The second SetChecked(true) changes nothing and raises no click. Each radio button clicks once
  // when it is set, and r1 does not click when r2 clears it, hence 2.
  EXPECT_EQ(cb_clicks, 1);
  EXPECT_EQ(r_clicks, 2);
  EXPECT_FALSE(r1.Checked());
  driver.ExpectWindow("A", [&](TForm&) {
    // A user's click toggles the box, so it ends unchecked; clicking r1 takes the mark from r2.
    driver.Click(cb);
    driver.Click(r1);
    driver.CloseBox(a);
  });
  a.ShowModal();
  EXPECT_FALSE(cb.Checked());
  EXPECT_TRUE(r1.Checked());
  EXPECT_FALSE(r2.Checked());
}

TEST_F(ModalTest, DisabledGroupBoxDisablesItsChildren) {
  TFLevel a("A", nullptr);
  TGroupBox box(&a, "GbBank");
  // The edit itself stays enabled; only its parent is disabled, and that alone must put it out of
  // the user's reach.
  TEdit ed(&box, "EdIban");
  box.SetEnabled(false);
  driver.ExpectWindow("A", [&](TForm&) {
    EXPECT_THROW(driver.Type(ed, "DE"), EHeadlessFailure);
    driver.CloseBox(a);
  });
  a.ShowModal();
  driver.TakeFailures();
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Every handler writes to the same log, so a test can check the order of events across the form,
// the edit and the button.
class TFTasten : public TForm {
 public:
  TFTasten() : TForm("FTasten") {
    BtnSpeichern.SetCaption("&Speichern");
    BtnSpeichern.OnClick = [this](TObject&) { log.push_back("speichern"); };
    // No "exit" entry appears in the accelerator test's expected log, which shows that the edit
    // was never left.
    EdWert.OnExit = [this](TObject&) { log.push_back("exit"); };
  }
  TEdit EdWert{this, "EdWert"};
  TButton BtnSpeichern{this, "BtnSpeichern"};
  TOpenDialog OpenDialog1{"OpenDialog1"};
  std::vector<std::string> log;
};

TEST_F(ModalTest, AcceleratorKeyPreviewAndKeyEvents) {
  TFTasten form;
  form.KeyPreview = true;
  form.OnKeyDown = [&](TObject&, std::uint16_t& key, TShiftState) {
    form.log.push_back("form down " + std::to_string(key));
    // A key set to 0 goes no further: the expected log has neither a down nor an up entry of the
    // edit for F1 (112).
    if (key == VK_F1) key = 0;  // the window takes F1 for itself
  };
  form.EdWert.OnKeyDown = [&](TObject&, std::uint16_t& key, TShiftState) {
    form.log.push_back("edit down " + std::to_string(key));
  };
  form.EdWert.OnKeyUp = [&](TObject&, std::uint16_t& key, TShiftState) {
    form.log.push_back("edit up " + std::to_string(key));
  };
  driver.ExpectWindow("FTasten", [&](TForm&) {
    driver.PressKey(form, VK_F1);
    // S is key 83 and matches the accelerator in "&Speichern". Form and edit both see the key down
    // before the button clicks, and the key up follows last.
    driver.PressKey(form, 'S', TShiftState{false, false, true});
    EXPECT_EQ(form.ActiveControl(), &form.EdWert);  // the accelerator does not move the focus
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(form.log, (std::vector<std::string>{"form down 112", "form down 83", "edit down 83", "speichern",
                                                "edit up 83"}));
}

TEST_F(ModalTest, StandardDialogsAreAnsweredByTheTest) {
  TFTasten form;
  driver.OnDialog("TOpenDialog", [](TCommonDialog& d) {
    // The cast relies on the rule above matching only dialogs of class TOpenDialog. The file name
    // must be set before returning true, as the caller reads it after Execute.
    static_cast<TOpenDialog&>(d).FileName = "C:\\ZRW\\Veradirad\\Schriftverkehr\\Liste.txt";
    return true;
  });
  EXPECT_TRUE(form.OpenDialog1.Execute());
  EXPECT_EQ(form.OpenDialog1.FileName, "C:\\ZRW\\Veradirad\\Schriftverkehr\\Liste.txt");
  TFontDialog font("FontDialog1");
  // No rule was registered for font dialogs, so this one counts as unexpected.
  EXPECT_THROW(font.Execute(), EHeadlessFailure);
  driver.TakeFailures();
}

TEST_F(ModalTest, ClosingTheMainWindowEndsTheApplication) {
  TFLevel main_form("Haupt", nullptr);
  TFLevel dialog("Dialog", nullptr);
  // The application object is shared by the tests, so the flag is cleared here and again at the
  // end.
  Application().ResetTerminated();
  // Registering Haupt this way makes it the main window. Dialog is not registered, so closing it
  // leaves the application running.
  Application().CreateForm(main_form);
  main_form.Show();
  EXPECT_TRUE(main_form.Active());
  driver.ExpectWindow("Dialog", [&](TForm&) {
    // Haupt was opened with Show and not as a modal window, but an open modal window blocks it all
    // the same.
    EXPECT_THROW(driver.Click(main_form.BtnOK), EHeadlessFailure);  // behind the modal window
    driver.Click(dialog.BtnOK);
  });
  dialog.ShowModal();
  driver.TakeFailures();
  EXPECT_FALSE(Application().Terminated());
  driver.CloseBox(main_form);
  EXPECT_FALSE(main_form.Showing());
  EXPECT_TRUE(Application().Terminated());
  Application().ResetTerminated();
}

}  // namespace
}  // namespace ui
