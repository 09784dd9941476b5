/*
 * Checks and rewrites the text of edit fields, limits amounts, and computes or verifies IBANs. A
 * number check reads the field, writes the normal form back and hands bad text to Refuse for the
 * message and the focus. The date check leaves its result in the form's public members; the IBAN
 * routines take FIbanBasis and leave FIban, so a later call overwrites what an earlier one stored.
 * Mod97 does the arithmetic both for making and for checking an IBAN.
 */
#include "app/core/field_routines.h"

#include <cmath>

#include "app/core/message_box.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

std::string AmountProblem(const std::string& what, double amount) {
  // A NaN fails the comparison too.
  if (std::fabs(amount) <= kLargestAmount) return "";
  return what + " ist zu groß (höchstens " + AmountText(kLargestAmount) + ")";
}

double SavableAmount(const std::string& what, double amount) {
  if (std::string problem = AmountProblem(what, amount); !problem.empty()) throw rtl::EConvertError(problem);
  return amount;
}

std::string AmountText(double amount) { return rtl::FormatFloat("#,##0.00", amount); }

TFFn::TFFn() : ui::TForm("FFn") {
  SetCaption("allgemein gültige Funktionen");
  // The first form made becomes the shared one; a second leaves the pointer alone.
  if (!FFn) FFn = this;
}

TFFn::~TFFn() {
  // Destroying a second form must not take the shared one away.
  if (FFn == this) FFn = nullptr;
}

double TFFn::Runden(int decimals, double value) {
  // Rounds by way of the decimal text and reads that back: with two decimals the precision is 17 -
  // 2 = 15 digits, and 1/3 goes through "0,33" to 0.33.
  return rtl::StrToFloat(rtl::FloatToStrF(value, rtl::ffFixed, 17 - decimals, decimals));
}

bool TFFn::GanzzahlPruefen(ui::TCustomEdit& field) {
  if (field.Text().empty()) field.SetText("0");
  // Kept because the field is overwritten before the message quotes what was typed.
  const std::string typed = field.Text();
  int value = 0;
  const bool ok = rtl::TryStrToInt(typed, value);
  // Valid input is rewritten too, so "007" becomes "7". This comes before Refuse, whose SelectAll
  // then marks the new 0.
  field.SetText(rtl::IntToStr(ok ? value : 0));
  if (!ok) Refuse(field, "'" + typed + "' ist kein gültiger Integerwert");
  return ok;
}

bool TFFn::CheckDecimal(ui::TCustomEdit& field, int decimals) {
  if (field.Text().empty()) field.SetText("0");
  const std::string typed = field.Text();
  double value = 0;
  const bool ok = rtl::TryStrToFloat(typed, value);
  field.SetText(rtl::FloatToStrF(ok ? value : 0, rtl::ffFixed, 9, decimals));
  if (!ok) Refuse(field, "'" + typed + "' ist kein gültiger Gleitkommawert");
  return ok;
}

void TFFn::Refuse(ui::TCustomEdit& field, const std::string& message) {
  ui::ShowMessage(message);
  field.SetFocus();
  field.SelectAll();
}

bool TFFn::Zahl1Pruefen(ui::TCustomEdit& field) { return CheckDecimal(field, 1); }
bool TFFn::BetragPruefen(ui::TCustomEdit& field) { return CheckDecimal(field, 2); }

void TFFn::DatumPruefen(ui::TCustomEdit& field) {
  if (field.Text().empty()) {
    if (!FNR) throw rtl::EInvalidOperation("Das Meldungsfenster ist nicht angelegt");
    TFNR& box = *FNR;
    box.MNR.Lines().Add("Datum muss erfasst werden");
    box.MNR.Lines().Add("mögliche Eingaben: TT.MM.JJJJ oder TTMMJJ");
    box.ShowModal();
    field.SetFocus();
    field.SelectAll();
    // The date members keep their former values, and nothing is returned that would tell the
    // caller so.
    return;
  }
  std::string text = field.Text();
  if (text.find('.') == std::string::npos) {
    // Digits without separators: a dot after the second and after the fourth character
    // (at the end when the text is shorter, so that the date reader refuses it).
    auto insert_dot = [](std::string& s, size_t chars) {
      size_t n = rtl::Utf8Length(s);
      s = rtl::Utf8Copy(s, 1, static_cast<int64_t>(std::min(chars, n))) + "." +
          rtl::Utf8Copy(s, static_cast<int64_t>(std::min(chars, n)) + 1, static_cast<int64_t>(n));
    };
    // The 5 counts the dot just put in: 24122025 becomes 24.122025 and then 24.12.2025.
    insert_dot(text, 2);
    insert_dot(text, 5);
  }
  // Raises before a member or the field is changed, so an unreadable date leaves the previous one
  // whole.
  const rtl::TDateTime date = rtl::StrToDateTime(text);
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(date, year, month, day);
  FTag = day;
  FMonat = month;
  FJahr = year;
  FTTMMJJ = rtl::FormatDateTime("ddmmyy", date);
  FDatumIso = rtl::FormatDateTime("yyyy-mm-dd", date);
  field.SetText(rtl::FormatDateTime("dd.mm.yyyy", date));
}

std::string TFFn::Iban(const char* country, size_t basis_length) {
  const std::string& basis = FIbanBasis;
  // A basis of the wrong length would give an IBAN that merely looks right.
  bool digits = basis.size() == basis_length;
  for (char c : basis) digits = digits && c >= '0' && c <= '9';
  if (!digits) throw rtl::EConvertError(rtl::FormatNoThrow("'%s' ist kein gültiger Integerwert", {basis}));
  // ISO 13616: 98 minus the number modulo 97.
  const int remainder = Mod97(basis);
  // The remainder is 0 to 96, so the check digits run from 98 down to 02, padded to two places.
  // The six digits for the country and "00" are cut off the basis again.
  return std::string(country) + rtl::Format("%2.2d", {98 - remainder}) + basis.substr(0, basis_length - 6);
}

int Mod97(std::string_view text) {
  if (text.empty()) throw rtl::EConvertError("'' ist kein gültiger Integerwert");
  // Reducing at each character keeps the value small for a text of any length: at most 96 * 100 +
  // 35 = 9635.
  int remainder = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      remainder = (remainder * 10 + (c - '0')) % 97;
    } else if (c >= 'A' && c <= 'Z') {
      remainder = (remainder * 100 + (c - 'A' + 10)) % 97;
    } else {
      throw rtl::EConvertError(rtl::FormatNoThrow("'%s' ist kein gültiger Integerwert", {std::string(text)}));
    }
  }
  return remainder;
}

std::string NormalIban(std::string_view iban) {
  std::string normal;
  normal.reserve(iban.size());
  for (char c : iban) {
    if (c == ' ' || c == '\t') continue;
    normal += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return normal;
}

bool IsValidIban(std::string_view stored) {
  const std::string iban = NormalIban(stored);
  if (iban.size() < 15 || iban.size() > 34) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!upper(iban[0]) || !upper(iban[1]) || !digit(iban[2]) || !digit(iban[3])) return false;
  // After this loop Mod97 meets only characters it takes, so a bad IBAN gives false and no
  // exception.
  for (char c : iban)
    if (!upper(c) && !digit(c)) return false;
  // The account part first, then the country and the check digits.
  return Mod97(iban.substr(4) + iban.substr(0, 4)) == 1;
}

void TFFn::IbanDeBerechnen() { FIban = Iban("DE", 24); }
void TFFn::IbanAtBerechnen() { FIban = Iban("AT", 22); }

bool TFFn::IbanMatches(const std::string& iban, const std::string& country) {
  const bool austrian = country == "AT";
  // Positions count from 1, so 5 skips the country and the check digits. Any country but "AT" is
  // computed as German.
  FIbanBasis = rtl::Utf8Copy(iban, 5, austrian ? 16 : 18) + (austrian ? "102900" : "131400");
  try {
    austrian ? IbanAtBerechnen() : IbanDeBerechnen();
  } catch (const rtl::EConvertError&) {
    return false;
  }
  // The whole text is compared, so blanks, small letters or surplus characters make the IBAN wrong
  // as well.
  return FIban == iban;
}

void SetTextWithin(ui::TCustomEdit& field, const std::string& text) {
  // A MaxLength of 0 sets no limit.
  field.SetText(field.MaxLength() > 0 ? rtl::Utf8LeftStr(text, field.MaxLength()) : text);
}

}  // namespace kw
