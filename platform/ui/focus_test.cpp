// Focus, keys and the close paths of a window, driven as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"

namespace ui {
namespace {

class TFProbe : public TForm {
 public:
  TFProbe() : TForm("FProbe") {
    SetCaption("Probe");
    for (TControl* c : std::vector<TControl*>{&EdEins, &EdZwei, &BtnOK, &BtnEnde}) {
      c->OnEnter = [this](TObject& s) { log.push_back("enter " + static_cast<TControl&>(s).Name()); };
      c->OnExit = [this](TObject& s) {
        log.push_back("exit " + static_cast<TControl&>(s).Name() + " to " +
                      (FocusingControl() ? FocusingControl()->Name() : "-"));
      };
    }
    BtnOK.SetCaption("&OK");
    BtnOK.SetDefault(true);
    BtnOK.OnClick = [this](TObject&) {
      log.push_back("click BtnOK");
      ModalResult_ok();
    };
    BtnEnde.SetCaption("&Ende");
    BtnEnde.SetCancel(true);
    BtnEnde.OnClick = [this](TObject&) {
      log.push_back("click BtnEnde");
      Close();
    };
    OnClose = [this](TObject&, TCloseAction&) { log.push_back("close"); };
    OnShow = [this](TObject&) { log.push_back("show"); };
  }
  const char* ClassName() const override { return "TFProbe"; }
  void ModalResult_ok() { SetModalResult(mrOk); }

  TEdit EdEins{this, "EdEins"};
  TEdit EdZwei{this, "EdZwei"};
  TPanel Panel1{this, "Panel1"};
  TButton BtnOK{&Panel1, "BtnOK"};
  TButton BtnEnde{&Panel1, "BtnEnde"};
  std::vector<std::string> log;
};

class FocusTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }
  THeadlessDriver driver;
  TFProbe form;
};

TEST_F(FocusTest, TabOrderAndExitBeforeEnter) {
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    EXPECT_EQ(form.ActiveControl(), &form.EdEins);
    driver.Type(form.EdEins, "12");
    driver.Leave(form.EdEins);
    EXPECT_EQ(form.ActiveControl(), &form.EdZwei);
    driver.Tab(form);
    EXPECT_EQ(form.ActiveControl(), &form.BtnOK);
    driver.Tab(form, true);
    EXPECT_EQ(form.ActiveControl(), &form.EdZwei);
    driver.CloseBox(form);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  std::vector<std::string> expected = {"show",          "enter EdEins",          "exit EdEins to EdZwei",
                                       "enter EdZwei",  "exit EdZwei to BtnOK", "enter BtnOK",
                                       "exit BtnOK to EdZwei", "enter EdZwei", "close"};
  EXPECT_EQ(form.log, expected);
  EXPECT_EQ(form.EdEins.Text(), "12");
}

TEST_F(FocusTest, ClickMovesFocusFirstSoExitRunsBeforeClick) {
  driver.ExpectWindow("Probe", [&](TForm&) {
    driver.Type(form.EdZwei, "x");
    driver.Click(form.BtnOK);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  std::vector<std::string> tail(form.log.end() - 4, form.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"exit EdZwei to BtnOK", "enter BtnOK", "click BtnOK", "close"}));
}

TEST_F(FocusTest, ExitThatKeepsTheFocusSwallowsTheClick) {
  form.EdEins.OnExit = [&](TObject&) {
    if (form.FocusingControl() == &form.BtnEnde) return;  // leaving for "Ende" is always allowed
    Beep();
    form.EdEins.SetFocus();
  };
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "bad");
    driver.Click(form.BtnOK);
    EXPECT_EQ(form.ActiveControl(), &form.EdEins);
    EXPECT_EQ(form.ModalResult(), mrNone);
    driver.Click(form.BtnEnde);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(driver.Beeps(), 1);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnOK"), 0);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnEnde"), 1);
}

TEST_F(FocusTest, ExitThatSendsTheFocusElsewhereLeavesOnce) {
  int exits = 0;
  form.EdEins.OnExit = [&](TObject&) {
    ++exits;
    form.EdZwei.SetFocus();  // whatever was clicked, the next field comes next
  };
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "1");
    driver.Click(form.BtnOK);
    EXPECT_EQ(form.ActiveControl(), &form.EdZwei);
    EXPECT_EQ(form.ModalResult(), mrNone);
    driver.Click(form.BtnEnde);
  });
  form.ShowModal();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "enter EdZwei"), 1);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnOK"), 0);
}

TEST_F(FocusTest, EnterClicksTheDefaultButtonWithoutMovingFocus) {
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdZwei, "7");
    driver.Enter(form);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.ActiveControl(), &form.EdZwei);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "exit EdZwei to BtnOK"), 0);
  EXPECT_EQ(form.log.back(), "close");
}

TEST_F(FocusTest, DefaultAndCancelSwitchAtRunTime) {
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    form.BtnOK.SetDefault(false);
    driver.Enter(form);  // no default button: Enter is only a key
    EXPECT_TRUE(form.Showing());
    form.BtnEnde.SetCancel(false);
    driver.Esc(form);
    EXPECT_TRUE(form.Showing());
    form.BtnEnde.SetCancel(true);
    driver.Esc(form);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.log.back(), "close");
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnEnde"), 1);
}

TEST_F(FocusTest, MakingAButtonTheDefaultMakesTheOthersOrdinary) {
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    form.BtnEnde.SetDefault(true);
    EXPECT_FALSE(form.BtnOK.Default());
    EXPECT_EQ(form.DefaultButton(), &form.BtnEnde);
    driver.Type(form.EdZwei, "7");
    driver.Enter(form);  // the window's own button ahead of it in the tree is not the default any more
  });
  form.ShowModal();
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnOK"), 0);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnEnde"), 1);
  form.BtnOK.SetDefault(true);
  EXPECT_FALSE(form.BtnEnde.Default());
  form.BtnOK.SetDefault(false);
  EXPECT_EQ(form.DefaultButton(), nullptr);
}

// Return in a rich edit starts a new paragraph there; the window's default button is not clicked.
TEST(RichEditKeysTest, ReturnInARichEditStartsANewParagraphBesideADefaultButton) {
  THeadlessDriver driver;
  TFProbe form;
  TRichEdit text(&form, "RichEdit1");
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(text, "Liebe Freunde");
    driver.Enter(form);
    EXPECT_TRUE(form.Showing());
    EXPECT_EQ(text.SelStart(), 14);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnOK"), 0);
  EXPECT_EQ(text.Document().paragraphs.size(), 2u);
  EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(FocusTest, EnterOnAFocusedButtonClicksThatButton) {
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "1");
    form.BtnEnde.SetFocus();
    driver.Enter(form);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click BtnEnde"), 1);
}

TEST_F(FocusTest, CloseQueryAndCloseActionCanKeepTheWindowOpen) {
  int queries = 0;
  form.OnCloseQuery = [&](TObject&, bool& can_close) { can_close = ++queries > 1; };
  int closes = 0;
  form.OnClose = [&](TObject&, TCloseAction& action) {
    if (++closes == 1) action = caNone;
  };
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.CloseBox(form);
    EXPECT_TRUE(form.Showing());
    EXPECT_EQ(form.ModalResult(), mrNone);
    driver.CloseBox(form);
    EXPECT_TRUE(form.Showing());
    driver.CloseBox(form);
    EXPECT_FALSE(form.Showing());
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 3);
  EXPECT_EQ(closes, 2);
}

TEST_F(FocusTest, SetFocusOnHiddenOrDisabledControlRaises) {
  form.EdZwei.SetEnabled(false);
  EXPECT_THROW(form.EdZwei.SetFocus(), rtl::EInvalidOperation);
  form.EdZwei.SetEnabled(true);
  form.Panel1.SetVisible(false);
  EXPECT_THROW(form.BtnOK.SetFocus(), rtl::EInvalidOperation);
  try {
    form.BtnOK.SetFocus();
  } catch (const rtl::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  }
}

// A control that the field being left hides or disables in its OnExit: the field disabling
// itself lets the focus go on where the user sent it; the control the focus was going to is not
// entered, the focus stays in the field, and the next click goes on from there without an error.
TEST_F(FocusTest, AControlDisabledWhileTheFocusMovesIsNotEntered) {
  const auto tab = [&] { driver.Tab(form); };
  const auto click_ok = [&] { driver.Click(form.BtnOK); };
  const struct {
    const char* how;
    std::function<void()> move;
    std::function<void()> exit;
    const TControl* focus;
    TControl& next;
    std::vector<std::string> log;
  } cases[] = {
      {"the field disables itself", tab, [&] { form.EdEins.SetEnabled(false); }, &form.EdZwei, form.BtnOK,
       {"exit EdEins to EdZwei", "enter EdZwei", "exit EdZwei to BtnOK", "enter BtnOK", "close"}},
      {"the field hides itself", tab, [&] { form.EdEins.SetVisible(false); }, &form.EdZwei, form.BtnOK,
       {"exit EdEins to EdZwei", "enter EdZwei", "exit EdZwei to BtnOK", "enter BtnOK", "close"}},
      {"the field disables the next", tab, [&] { form.EdZwei.SetEnabled(false); }, &form.EdEins, form.BtnOK,
       {"exit EdEins to EdZwei", "exit EdEins to BtnOK", "enter BtnOK", "close"}},
      {"the field hides the next", tab, [&] { form.EdZwei.SetVisible(false); }, &form.EdEins, form.BtnOK,
       {"exit EdEins to EdZwei", "exit EdEins to BtnOK", "enter BtnOK", "close"}},
      {"the field disables the group of the button clicked", click_ok, [&] { form.Panel1.SetEnabled(false); },
       &form.EdEins, form.EdZwei, {"exit EdEins to BtnOK", "exit EdEins to EdZwei", "enter EdZwei", "close"}},
      {"the field disables itself and the next", tab,
       [&] {
         form.EdEins.SetEnabled(false);
         form.EdZwei.SetEnabled(false);
       },
       nullptr, form.BtnOK, {"exit EdEins to EdZwei", "enter BtnOK", "close"}},
  };
  form.BtnOK.OnClick = nullptr;
  for (const auto& c : cases) {
    bool leaving = false;
    form.EdEins.OnExit = [&](TObject&) {
      form.log.push_back("exit EdEins to " + form.FocusingControl()->Name());
      if (leaving) c.exit();
      leaving = false;
    };
    const TControl* focus = &form.EdEins;
    driver.ExpectWindow("TFProbe", [&](TForm&) {
      driver.Click(form.EdEins);
      form.log.clear();
      leaving = true;
      c.move();
      focus = form.ActiveControl();
      driver.Click(c.next);  // goes on from there without an error
      form.SetModalResult(mrOk);
    });
    form.ShowModal();
    EXPECT_EQ(focus, c.focus) << c.how;
    EXPECT_EQ(form.log, c.log) << c.how;
    for (TControl* control : std::vector<TControl*>{&form.EdEins, &form.EdZwei, &form.Panel1}) {
      control->SetEnabled(true);
      control->SetVisible(true);
    }
  }
}

// A focused control that is disabled or hidden hands the focus back to the field that had it
// before (where that cannot take it: to the nearest field before it in tab order, else the first
// field, else to no control; never to a button, which the Return typed next would press), so that
// the keys typed next land there: in the window that has the keyboard the control is left for no
// control first (OnExit), then the other is entered; behind a question that has it, the control is
// only noted, and entered when the window gets the keyboard back (where no field took it, the focus
// stays nowhere then too). A window not shown forgets its focus and starts at its first control
// when it is shown again.
TEST_F(FocusTest, AFocusedControlDisabledOrHiddenHandsTheFocusBack) {
  TForm question("FFrage");
  TListBox later(&form, "LbSpaeter");  // a field after the buttons in tab order
  const struct {
    const char* how;
    std::vector<TControl*> path;  // focused one after the other
    bool asked;
    std::vector<TControl*> gone;  // disabled or hidden one after the other
    bool hide;
    std::string focus;
    std::vector<std::string> log;
  } cases[] = {
      {"button disabled", {&form.EdZwei, &form.BtnOK}, false, {&form.BtnOK}, false, "EdZwei",
       {"exit BtnOK to -", "enter EdZwei"}},
      {"group of the button hidden", {&form.EdZwei, &form.BtnOK}, false, {&form.Panel1}, true, "EdZwei",
       {"exit BtnOK to -", "enter EdZwei"}},
      {"field and then the button disabled", {&form.EdZwei, &form.BtnOK}, false, {&form.EdZwei, &form.BtnOK},
       false, "EdEins", {"exit BtnOK to -", "enter EdEins"}},
      {"first field shown disabled", {}, false, {&form.EdEins}, false, "EdZwei",
       {"exit EdEins to -", "enter EdZwei"}},
      {"last button disabled", {&form.BtnEnde}, false, {&form.EdEins, &form.BtnEnde}, false, "EdZwei",
       {"exit BtnEnde to -", "enter EdZwei"}},
      {"button disabled behind a question", {&form.EdZwei, &form.BtnOK}, true, {&form.BtnOK}, false, "EdZwei",
       {"enter EdZwei"}},
      {"button hidden behind a question", {&form.EdZwei, &form.BtnOK}, true, {&form.BtnOK}, true, "EdZwei",
       {"enter EdZwei"}},
      {"field and then the button disabled behind a question", {&form.EdZwei, &form.BtnOK}, true,
       {&form.EdZwei, &form.BtnOK}, false, "EdEins", {"enter EdEins"}},
      {"button reached from the button beside it", {&form.EdZwei, &form.BtnEnde, &form.BtnOK}, false, {&form.BtnOK},
       false, "EdZwei", {"exit BtnOK to -", "enter EdZwei"}},
      {"button reached from the button beside it, behind a question", {&form.EdZwei, &form.BtnEnde, &form.BtnOK},
       true, {&form.BtnOK}, false, "EdZwei", {"enter EdZwei"}},
      {"fields before the button disabled: the first field after it", {&form.EdZwei, &form.BtnOK}, false,
       {&form.EdEins, &form.EdZwei, &form.BtnOK}, false, "LbSpaeter", {"exit BtnOK to -"}},
      {"no field left", {&form.EdZwei, &form.BtnOK}, false, {&form.EdEins, &form.EdZwei, &later, &form.BtnOK},
       false, "(keines)", {"exit BtnOK to -"}},
      {"no field left, behind a question", {&form.EdZwei, &form.BtnOK}, true,
       {&form.EdEins, &form.EdZwei, &later, &form.BtnOK}, false, "(keines)", {}},
  };
  const auto name = [](const TControl* c) { return c ? c->Name() : std::string("(keines)"); };
  for (const auto& c : cases) {
    std::string meanwhile;
    std::vector<std::string> log_meanwhile;
    const auto take_away = [&] {
      for (TControl* control : c.gone) {
        if (c.hide)
          control->SetVisible(false);
        else
          control->SetEnabled(false);
      }
    };
    driver.ExpectWindow("TFProbe", [&](TForm&) {
      for (TControl* control : c.path) control->SetFocus();
      form.log.clear();
      if (c.asked) {
        driver.ExpectWindow("FFrage", [&](TForm&) {
          take_away();
          meanwhile = name(form.ActiveControl());
          log_meanwhile = form.log;
          driver.CloseBox(question);
        });
        question.ShowModal();
      } else {
        take_away();
      }
      EXPECT_EQ(name(form.ActiveControl()), c.focus) << c.how;
      EXPECT_EQ(form.log, c.log) << c.how;
      form.SetModalResult(mrCancel);
    });
    form.ShowModal();
    if (c.asked) {
      EXPECT_EQ(meanwhile, c.focus) << c.how;
      EXPECT_EQ(log_meanwhile, std::vector<std::string>{}) << c.how;
    }
    for (TControl* control : c.gone) {
      control->SetEnabled(true);
      control->SetVisible(true);
    }
    form.SetActiveControl(nullptr);  // the next showing starts at the first field
  }
  // The control's OnExit, which finds the focus going nowhere, may put it elsewhere itself.
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    form.EdZwei.SetFocus();
    form.BtnOK.SetFocus();
    form.BtnOK.OnExit = [&](TObject&) {
      if (!form.FocusingControl()) form.BtnEnde.SetFocus();
    };
    form.BtnOK.SetEnabled(false);
    EXPECT_EQ(name(form.ActiveControl()), "BtnEnde");
    form.SetModalResult(mrCancel);
  });
  form.ShowModal();
  form.BtnOK.SetEnabled(true);
  // Not shown: the focus on the field is forgotten.
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    form.BtnOK.SetFocus();
    form.EdZwei.SetFocus();
    form.SetModalResult(mrCancel);
  });
  form.ShowModal();
  form.EdZwei.SetEnabled(false);
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    EXPECT_EQ(name(form.ActiveControl()), "EdEins");
    form.SetModalResult(mrCancel);
  });
  form.ShowModal();
}

TEST_F(FocusTest, TabSkipsControlsWithoutTabStopAndDisabledGroups) {
  form.EdZwei.SetTabStop(false);
  form.Panel1.SetEnabled(false);
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Tab(form);
    EXPECT_EQ(form.ActiveControl(), &form.EdEins);  // the only stop left
    form.Panel1.SetEnabled(true);
    driver.CloseBox(form);
  });
  form.ShowModal();
}

TEST_F(FocusTest, KeyPressCanChangeOrSwallowKeys) {
  form.EdEins.OnKeyPress = [](TObject&, char32_t& key) {
    if (key == U'x') key = 0;
    if (key == U'a') key = U'b';
  };
  form.EdEins.SetCharCase(ecUpperCase);
  form.EdEins.SetMaxLength(4);
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "axäxcde");
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(form.EdEins.Text(), "BÄCD");
}

TEST_F(FocusTest, TypedKeysAreReleasedBetweenTheCharacters) {
  // A full field moves the focus on its key up; the characters after it go to the next field.
  std::vector<std::string> ups;
  form.KeyPreview = true;
  form.OnKeyUp = [&](TObject&, std::uint16_t& key, TShiftState) { ups.push_back("form " + std::to_string(key)); };
  form.EdEins.OnKeyUp = [&](TObject&, std::uint16_t& key, TShiftState) {
    ups.push_back("eins " + std::to_string(key) + " " + form.EdEins.Text());
    if (rtl::Utf8Length(form.EdEins.Text()) == 3) form.EdZwei.SetFocus();
  };
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "ab");  // Type releases no keys
    EXPECT_TRUE(ups.empty());
    driver.Leave(form.EdEins);
    ups.clear();
    driver.TypeKeys(form.EdEins, "a-ä9");  // coming back selects "ab": the keys replace it
    EXPECT_EQ(form.ActiveControl(), &form.EdZwei);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(form.EdEins.Text(), "a-ä");
  EXPECT_EQ(form.EdZwei.Text(), "9");
  EXPECT_EQ(ups, (std::vector<std::string>{"form 65", "eins 65 a", "form 231", "eins 231 a-", "form 231",
                                           "eins 231 a-ä", "form 57"}));
}

// A key's release belongs to its press: a field hears only the release of a key pressed in it,
// so a full field reached by Tab, Shift+Tab, Return or a key whose press moved the focus there
// keeps the focus, while the key that fills it still moves on. A key pressed in a window that a
// box covered before its release is released nowhere.
TEST_F(FocusTest, AFieldHearsOnlyTheReleaseOfAKeyPressedInIt) {
  std::vector<std::string> ups;
  // "Eins" moves on when it holds three characters; "+" in "Zwei" and the default button put
  // the focus there; "Ende" asks first.
  form.EdEins.OnKeyUp = [&](TObject&, std::uint16_t& key, TShiftState) {
    ups.push_back("eins " + std::to_string(key));
    if (rtl::Utf8Length(form.EdEins.Text()) == 3) form.EdZwei.SetFocus();
  };
  form.EdZwei.OnKeyPress = [&](TObject&, char32_t& key) {
    if (key != U'+') return;
    key = 0;
    form.EdEins.SetFocus();
  };
  form.BtnOK.OnClick = [&](TObject&) { form.EdEins.SetFocus(); };
  form.BtnEnde.OnClick = [&](TObject&) { MessageDlg("Wirklich?", mtConfirmation, mbYesNo); };
  const TShiftState shift{true, false, false}, alt{false, false, true};
  const struct {
    const char* how;
    TControl& from;
    std::function<void()> keys;
    TControl& focus;
    std::vector<std::string> ups;
    const char* eins = "123";
  } cases[] = {
      {"Tab", form.BtnEnde, [&] { driver.PressKey(form, VK_TAB); }, form.EdEins, {}},
      {"Shift+Tab", form.EdZwei, [&] { driver.PressKey(form, VK_TAB, shift); }, form.EdEins, {}},
      {"Return", form.EdZwei, [&] { driver.PressKey(form, VK_RETURN); }, form.EdEins, {}},
      {"a typed key", form.EdZwei, [&] { driver.TypeKeys(form.EdZwei, "+"); }, form.EdEins, {}},
      {"a key pressed before a box", form.EdEins, [&] { driver.PressKey(form, 'E', alt); }, form.EdEins, {}},
      {"the key that fills it", form.EdEins, [&] { driver.TypeKeys(form.EdEins, "129"); }, form.EdZwei,
       {"eins 49", "eins 50", "eins 57"}},
  };
  driver.OnMessage("Wirklich?", mrNo);
  for (const auto& c : cases) {
    ups.clear();
    form.EdEins.SetText(c.eins);
    driver.ExpectWindow("TFProbe", [&](TForm&) {
      driver.Click(c.from);
      c.keys();
      form.SetModalResult(mrOk);
    });
    form.ShowModal();
    EXPECT_EQ(form.ActiveControl()->Name(), c.focus.Name()) << c.how;
    EXPECT_EQ(ups, c.ups) << c.how;
  }
}

// However the focus comes to a field, its text is selected, so the keys typed next replace it;
// the keys go in where the caret is, the driver selects nothing itself.
TEST_F(FocusTest, TheFocusArrivingSelectsTheFieldsText) {
  const struct {
    const char* how;
    std::function<void()> focus;
  } cases[] = {
      {"first showing", [] {}},
      {"Tab", [&] {
         driver.Click(form.EdEins);
         driver.Tab(form);
       }},
      {"the program", [&] {
         driver.Click(form.BtnOK);
         form.EdZwei.SetFocus();
       }},
  };
  form.BtnOK.OnClick = nullptr;
  for (const auto& c : cases) {
    form.OnShow = [&](TObject&) {
      form.EdZwei.SetText("43,50");
      form.EdZwei.SetFocus();
    };
    driver.ExpectWindow("TFProbe", [&](TForm&) {
      c.focus();
      ASSERT_EQ(form.ActiveControl(), &form.EdZwei) << c.how;
      driver.Type(form.EdZwei, "4");
      driver.CloseBox(form);
    });
    form.ShowModal();
    EXPECT_EQ(form.EdZwei.Text(), "4") << c.how;
  }
}

// A handler that puts a text of its own into the field being typed in leaves the caret at its
// end: "Z" becomes "Zwerg-" and the next keys follow it.
TEST_F(FocusTest, TheCaretStandsAtTheEndOfATextAHandlerPutIn) {
  form.EdEins.OnChange = [&](TObject&) {
    if (form.EdEins.Text() == "Z") form.EdEins.SetText("Zwerg-");
    form.EdEins.SetSelStart(static_cast<int>(rtl::Utf8Length(form.EdEins.Text())));
  };
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "ZWy");
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(form.EdEins.Text(), "Zwerg-Wy");
}

// In a grid, Tab goes through the fields as they stand, row by row and left to right, and
// reaches the buttons beside them after the fields, whatever the order of their declaration.
TEST(TabOrderTest, AGridsFieldsComeAsTheyStandAndItsButtonsAfterThem) {
  THeadlessDriver driver;
  TForm form("FRaster");
  TPanel grid(&form, "PnlAdresse");
  TButton search(&grid, "BtnLand");
  TEdit place(&grid, "EdOrt");
  TEdit country(&grid, "EdLand");
  TEdit code(&grid, "EdPLZ");
  TLabel name(&grid, "LLandname");
  grid.SetLayoutKind(lkGrid);
  country.SetLayoutCell(0, 1);
  name.SetLayoutCell(0, 2);
  search.SetLayoutCell(0, 3);
  code.SetLayoutCell(1, 1);
  place.SetLayoutCell(1, 2);
  std::vector<std::string> order;
  driver.ExpectWindow("FRaster", [&](TForm&) {
    for (int i = 0; i < 4; ++i) {
      order.push_back(form.ActiveControl()->Name());
      driver.Tab(form);
    }
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(order, (std::vector<std::string>{"EdLand", "EdPLZ", "EdOrt", "BtnLand"}));
}

TEST_F(FocusTest, ExceptionInAnEventReachesThePlatformMessageBox) {
  Application().SetTitle("Kammwerk");
  form.EdEins.OnExit = [](TObject&) { throw rtl::EConvertError("'x' ist kein gültiger Integerwert"); };
  driver.ExpectMessage("kein gültiger Integerwert");
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    driver.Type(form.EdEins, "x");
    driver.Leave(form.EdEins);
    driver.CloseBox(form);
  });
  form.ShowModal();
  ASSERT_EQ(driver.Messages().size(), 1u);
  EXPECT_EQ(driver.Messages()[0].request.caption, "Kammwerk");
}

TEST_F(FocusTest, ReadOnlyEditRefusesTyping) {
  form.EdZwei.SetReadOnly(true);
  driver.ExpectWindow("TFProbe", [&](TForm&) {
    EXPECT_THROW(driver.Type(form.EdZwei, "a"), EHeadlessFailure);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(driver.TakeFailures().size(), 1u);
}

}  // namespace
}  // namespace ui
