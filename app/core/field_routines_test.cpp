// The field routines as the windows use them: from an edit field's exit handler.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

// A window with one checked field and a button to leave it for.
class TFFeld : public ui::TForm {
 public:
  TFFeld() : ui::TForm("FFeld") {
    SetCaption("Feld");
    // The check is looked up at each exit, so a test can swap it between visits; it must be set
    // before the field is first left.
    EdWert.OnExit = [this](ui::TObject&) { pruefen(EdWert); };
  }
  const char* ClassName() const override { return "TFFeld"; }
  ui::TEdit EdWert{this, "EdWert"};
  ui::TEdit EdNaechstes{this, "EdNaechstes"};
  std::function<void(ui::TCustomEdit&)> pruefen;
};

class FieldRoutinesTest : public ::testing::Test {
 protected:
  // A fixed day keeps the reading of two-digit years the same whenever the test runs: 010203 has
  // to give 2003.
  void SetUp() override { rtl::SetClockForTests(rtl::EncodeDate(2026, 12, 13)); }
  void TearDown() override {
    rtl::ResetClockForTests();
    EXPECT_TRUE(driver.Failures().empty());
  }
  // Types `input` into the field and leaves it; answers the field's text afterwards and
  // whether the focus came back.
  std::string Enter(const std::string& input, bool* focus_back = nullptr) {
    // The steps are handed over first, because ShowModal returns only once they have closed the
    // window.
    driver.ExpectWindow("TFFeld", [&](ui::TForm&) {
      // An empty input has no key to type, so the text is cleared directly and the field given the
      // focus, without which there would be no exit to check.
      if (input.empty()) {
        form.EdWert.SetText("");
        form.EdWert.SetFocus();
      } else {
        driver.Type(form.EdWert, input);
      }
      driver.Leave(form.EdWert);
      // Read while the window is still open, after the exit handler has had its chance to take the
      // focus back.
      if (focus_back) *focus_back = form.ActiveControl() == &form.EdWert;
      driver.CloseBox(form);
    });
    form.ShowModal();
    return form.EdWert.Text();
  }

  // Declared first, so the driver exists before the forms are built and is destroyed after them.
  ui::THeadlessDriver driver;
  TFNR box;
  TFFn fn;
  TFFeld form;
};

TEST_F(FieldRoutinesTest, IntegerField) {
  form.pruefen = [&](ui::TCustomEdit& e) { fn.GanzzahlPruefen(e); };
  // Starts as the opposite of what is expected, so that the false below must come from Enter.
  bool back = true;
  EXPECT_EQ(Enter("", &back), "0");
  EXPECT_FALSE(back);
  EXPECT_EQ(driver.Beeps(), 0);
  EXPECT_EQ(Enter("007", &back), "7");
  EXPECT_FALSE(back);
  // Refused with one message, not a beep alone.
  driver.ExpectMessage("'12a' ist kein gültiger Integerwert");
  EXPECT_EQ(Enter("12a", &back), "0");
  EXPECT_TRUE(back);
  EXPECT_EQ(form.EdWert.SelText(), "0");
  // A message that was expected but did not come would still be waiting here.
  EXPECT_TRUE(driver.PendingExpectations().empty());
  EXPECT_EQ(Enter("-15"), "-15");
}

TEST_F(FieldRoutinesTest, AmountFields) {
  form.pruefen = [&](ui::TCustomEdit& e) { fn.BetragPruefen(e); };
  EXPECT_EQ(Enter("2,5"), "2,50");
  EXPECT_EQ(Enter(""), "0,00");
  EXPECT_EQ(driver.Beeps(), 0);
  // Refused with one message, the field showing 0 selected and keeping the focus; the check
  // answers so, for its caller to stop.
  bool back = false;
  bool taken = true;
  form.pruefen = [&](ui::TCustomEdit& e) { taken = fn.BetragPruefen(e); };
  driver.ExpectMessage("'zwei' ist kein gültiger Gleitkommawert");
  EXPECT_EQ(Enter("zwei", &back), "0,00");
  EXPECT_TRUE(back);
  EXPECT_FALSE(taken);
  EXPECT_EQ(form.EdWert.SelText(), "0,00");
  EXPECT_TRUE(driver.PendingExpectations().empty());
  // A surplus decimal is rounded, not refused: 1234,567 is shown as 1234,57 and counts as taken.
  EXPECT_EQ(Enter("1234,567"), "1234,57");
  EXPECT_TRUE(taken);
  form.pruefen = [&](ui::TCustomEdit& e) { taken = fn.Zahl1Pruefen(e); };
  EXPECT_EQ(Enter("3"), "3,0");
  EXPECT_TRUE(taken);
  driver.ExpectMessage("'x' ist kein gültiger Gleitkommawert");
  EXPECT_EQ(Enter("x", &back), "0,0");
  EXPECT_TRUE(back);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(driver.PendingExpectations().empty());
  EXPECT_EQ(driver.Beeps(), 0);
}

TEST_F(FieldRoutinesTest, DateForms) {
  form.pruefen = [&](ui::TCustomEdit& e) { fn.DatumPruefen(e); };
  struct Case {
    const char* input;
    const char* shown;
    const char* ttmmjj;
    const char* iso;
  } cases[] = {{"24122025", "24.12.2025", "241225", "2025-12-24"},
               {"010203", "01.02.2003", "010203", "2003-02-01"},
               {"1.2.2024", "01.02.2024", "010224", "2024-02-01"},
               {"29.02.2024", "29.02.2024", "290224", "2024-02-29"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Enter(c.input), c.shown) << c.input;
    EXPECT_EQ(fn.FTTMMJJ, c.ttmmjj);
    EXPECT_EQ(fn.FDatumIso, c.iso);
  }
  // The members still hold the last case, 29.02.2024.
  EXPECT_EQ(fn.FTag, 29);
  EXPECT_EQ(fn.FMonat, 2);
  EXPECT_EQ(fn.FJahr, 2024);
}

TEST_F(FieldRoutinesTest, ImpossibleDateRaisesTheConversionErrorAndKeepsTheFields) {
  form.pruefen = [&](ui::TCustomEdit& e) { fn.DatumPruefen(e); };
  // A good date first, so that there is something the failing ones could spoil.
  Enter("010203");
  // The error leaves the exit handler and reaches the user as a message, so the test expects a box
  // and no exception.
  driver.ExpectMessage("'29.02.2023' ist keine gültige Datums- und Uhrzeitangabe");
  EXPECT_EQ(Enter("29.02.2023"), "29.02.2023");
  EXPECT_EQ(fn.FDatumIso, "2003-02-01");
  // Four digits get both dots, the second at the end, and the message quotes this changed text and
  // not the "1234" typed.
  driver.ExpectMessage("'12.34.' ist keine gültige Datums- und Uhrzeitangabe");
  Enter("1234");
  EXPECT_TRUE(driver.PendingExpectations().empty());
}

TEST_F(FieldRoutinesTest, EmptyDateIsReportedThroughTheMessageBox) {
  form.pruefen = [&](ui::TCustomEdit& e) { fn.DatumPruefen(e); };
  // A text no date could produce, which shows later that the member was not written.
  fn.FDatumIso = "vorher";
  std::string lines;
  // Registered before Enter registers the field's window, though this box opens later, on top of
  // it.
  driver.ExpectWindow("TFNR", [&](ui::TForm&) {
    lines = box.MNR.Text();
    driver.Click(box.BtnOK);
  });
  bool back = false;
  EXPECT_EQ(Enter("", &back), "");
  EXPECT_TRUE(back);
  EXPECT_EQ(lines, "Datum muss erfasst werden\r\nmögliche Eingaben: TT.MM.JJJJ oder TTMMJJ");
  EXPECT_EQ(fn.FDatumIso, "vorher");
}

TEST_F(FieldRoutinesTest, RoundingIsHalfAwayFromZero) {
  // 0.125 is exact in binary and so a true half; rounding to even would give 0.12 here, and 2 for
  // the 2.5 below.
  EXPECT_DOUBLE_EQ(fn.Runden(2, 0.125), 0.13);
  EXPECT_DOUBLE_EQ(fn.Runden(2, -0.125), -0.13);
  EXPECT_DOUBLE_EQ(fn.Runden(2, 1.0 / 3.0), 0.33);
  EXPECT_DOUBLE_EQ(fn.Runden(2, 12.5), 12.5);
  EXPECT_DOUBLE_EQ(fn.Runden(0, 2.5), 3.0);
}

TEST_F(FieldRoutinesTest, IbanCheckDigits) {
  // The callers' check: the IBAN built from its own account part must equal it.
  auto check_de = [&](const std::string& iban) {
    // The 18 digits behind the country and the check digits are the account part; 131400 is D =
    // 13, E = 14 and 00.
    fn.FIbanBasis = iban.substr(4, 18) + "131400";
    fn.IbanDeBerechnen();
    return fn.FIban;
  };
  auto check_at = [&](const std::string& iban) {
    // Here the account part has 16 digits, and 102900 is A = 10, T = 29 and 00.
    fn.FIbanBasis = iban.substr(4, 16) + "102900";
    fn.IbanAtBerechnen();
    return fn.FIban;
  };
  EXPECT_EQ(check_de("DE89370400440532013000"), "DE89370400440532013000");
  EXPECT_EQ(check_de("DE02120300000000202051"), "DE02120300000000202051");  // leading zero
  EXPECT_EQ(check_at("AT611904300234573201"), "AT611904300234573201");
  // Only the last account digit differs, which is enough to give other check digits.
  EXPECT_NE(check_de("DE89370400440532013001"), "DE89370400440532013001");

  // A marker: the basis is checked before FIban is assigned, so a refused one must leave this text
  // standing.
  fn.FIban = "unverändert";
  // It has the full 24 characters, so the X alone causes the refusal.
  fn.FIbanBasis = "37040044053201300X131400";
  EXPECT_THROW(fn.IbanDeBerechnen(), rtl::EConvertError);
  // 16 digits where Germany needs 24; all are digits, so only the length gives it away.
  fn.FIbanBasis = "3704004405131400";  // too short
  // Caught by hand, since the text of the error is checked as well as its type.
  try {
    fn.IbanDeBerechnen();
    ADD_FAILURE();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'3704004405131400' ist kein gültiger Integerwert");
  }
  EXPECT_EQ(fn.FIban, "unverändert");
}

}  // namespace
}  // namespace kw
