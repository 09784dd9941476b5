// TFFn: the shared field routines. Windows call them from the exit handlers of their edit
// fields so that every number, amount and date field accepts and shows its value the same
// way; the IBAN routines compute German and Austrian IBANs (ISO 13616 check digits).
//
// Bad input in a number or amount field is refused with one message: the field shows zero
// selected and keeps the focus, and the check answers false so that the caller stops there
// (never storing the zero in place of what was typed). An empty date field is reported through
// TFNR; a date that cannot be read raises the platform's conversion error to the caller.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFFn : public ui::TForm {
 public:
  TFFn();
  ~TFFn() override;
  const char* ClassName() const override { return "TFFn"; }

  // Input of the IBAN routines: the account part followed by the country letters as
  // digits and "00" (Germany: 18 digits + "131400"; Austria: 16 digits + "102900").
  std::string FIbanBasis;
  std::string FIban;
  int FTag = 0;
  int FMonat = 0;
  int FJahr = 0;
  std::string FTTMMJJ;
  std::string FDatumIso;

  // The value rounded to `decimals` places, a half away from zero.
  double Runden(int decimals, double value);
  // An integer field's check: empty is 0; a text that is no integer is refused with one message,
  // the field showing 0 selected and keeping the focus; false when refused.
  bool GanzzahlPruefen(ui::TCustomEdit& field);
  // One decimal and amount (two decimals) fields alike: empty is 0; a text that is no number is
  // refused as an integer field's is; false when refused.
  bool Zahl1Pruefen(ui::TCustomEdit& field);
  bool BetragPruefen(ui::TCustomEdit& field);
  void DatumPruefen(ui::TCustomEdit& field);
  void IbanDeBerechnen();
  void IbanAtBerechnen();
  // The windows' IBAN check: whether `iban` carries the check digits its account part gives for
  // `country` ("DE" or "AT"). An account part too short or holding more than digits makes the
  // IBAN wrong just as wrong check digits do, instead of a conversion error the user cannot read.
  bool IbanMatches(const std::string& iban, const std::string& country);

 private:
  bool CheckDecimal(ui::TCustomEdit& field, int decimals);
  void Refuse(ui::TCustomEdit& field, const std::string& message);
  std::string Iban(const char* country, size_t basis_length);
};

inline TFFn* FFn = nullptr;

// An amount as the program shows it: two decimals with thousands grouping (1.250,00).
std::string AmountText(double amount);
// The largest typed amount in euros the program takes, either sign: far beyond any fee or total,
// and small enough that the single-precision columns hold it and every sum of a form's amounts.
inline constexpr double kLargestAmount = 999999999.99;
// Why a typed amount cannot be saved, "`what` ist zu groß (höchstens ...)"; empty when it can.
std::string AmountProblem(const std::string& what, double amount);
// The typed amount when it can be saved; raises rtl::EConvertError with AmountProblem's text when
// not, so that a window's save stops before anything is written.
double SavableAmount(const std::string& what, double amount);
// The remainder modulo 97 (ISO 7064 MOD 97-10, as IBANs and creditor identifiers use it) of a
// number of any length written in digits and capital letters, a letter counting as the two
// digits 10 (A) to 35 (Z); raises EConvertError for an empty text or any other character.
int Mod97(std::string_view text);
// An IBAN as the banks take it: blanks dropped and letters in capitals, as users type it in
// groups of four or copy it in lower case.
std::string NormalIban(std::string_view iban);
// An IBAN of any country, checked in its normal form: two capital letters, two check digits, up
// to 30 capital letters or digits, 15 to 34 characters in all, and mod 97 = 1 (ISO 13616).
bool IsValidIban(std::string_view iban);
// Puts a text taken from elsewhere (another table, a pick list) into `field` as far as the
// field takes it (its MaxLength, that of the column it is saved into): what it shows is what
// is saved, not silently cut at saving.
void SetTextWithin(ui::TCustomEdit& field, const std::string& text);

}  // namespace kw
