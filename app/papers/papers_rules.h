// The rules of the exhibitor papers that need no data: the range fields of the papers menu
// with their copy and reset rules, the maker's condition lines, the amounts as the papers print
// them, the IBAN as the B-sheet shows it and the bank code it is looked up by, the sex and kind
// texts, the veterinary counting table, the ring card's slots, the label geometry and the
// values of the address file. The windows and reports call them; tests run them as tables.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kw {

inline constexpr const char* kNoExhibitorFound = "ausgewählte Melde-Nummer nicht vorhanden";
inline constexpr const char* kNoDataFound = "keine Daten vorhanden";

// --- Range fields of the papers menu ---------------------------------------------------------

// The check of a range field of the papers or the sales menu: a whole number from 0 to
// `highest`; otherwise the one message that refuses the text, naming `what` it should be.
std::optional<std::string> RangeRefusal(const std::string& text, int highest, const char* what);
inline constexpr int kHighestRangeNumber = 999999;
// The copy rule: "bis" reading "0" takes the text of "von", so one number asks one exhibitor.
std::string CopiedUpperBound(const std::string& von, const std::string& bis);
inline constexpr const char* kResetBound = "0";

struct TExhibitorRange {
  int von = 0;
  int bis = 0;
};
// The two fields as integers; a text that is no integer raises the platform's conversion error.
TExhibitorRange RangeOf(const std::string& von, const std::string& bis);

// --- The maker's condition lines -------------------------------------------------------------

// What a maker line is for: one more condition after the query's "where" ("and ...", the
// B-sheet and ring cards), or the query's only condition ("where ...", the directory).
enum class TConditionLine { kAnd, kWhere };

struct TConditionCheck {
  bool ok = false;
  // The line as it goes into the query: empty for a text that is only comments, otherwise the
  // keyword and the condition in parentheses, so it stays one condition of the one select.
  std::string line;
  // Why the text was refused.
  std::string message;
};
// Takes the maker's text as one condition or refuses it: a ";", a line break, a comment or
// quote left open, parentheses that do not pair, or a text that does not begin with the
// line's keyword.
TConditionCheck CheckConditionLine(const std::string& text, TConditionLine kind);

// --- Amounts, IBAN, bank code ----------------------------------------------------------------

// An amount exact to the cent with thousands grouping: 12345.67 gives "12.345,67".
std::string PaperAmount(double value);
// The end sum of a B-sheet: the stand fees, cost contribution, catalogue, championship,
// donation and the various fees 1 to 5, each counted in whole cents so the sum is exact.
double CentSum(const std::vector<double>& amounts);

// The IBAN as the B-sheet shows it: country and first check digit, 15 "X", then the four
// characters from position 19 (a shorter IBAN keeps what it has there); `whole` shows it all.
// An empty IBAN shows nothing.
std::string MaskedIban(const std::string& iban, bool whole);
// The bank code an IBAN is looked up by: a German IBAN's characters 5 to 12, an Austrian one's
// 5 to 9; nothing for other countries or an IBAN too short to hold it.
std::optional<std::string> BankCodeOf(const std::string& iban);

// --- Texts of the entries --------------------------------------------------------------------

// The sex or kind of an entry as the B-sheet names it ("1" "1,0 jung", "S" "Stamm ZB" ...);
// nothing for a code outside the list.
std::optional<std::string> SexTextBSheet(const std::string& code);
// The same on the ring cards, where every kind of group is a "Stamm".
std::optional<std::string> SexTextRingCard(const std::string& code);
// A single animal ("1" to "4") takes one row on the ring cards; every unit takes two.
bool IsSingleAnimal(const std::string& code);
// "Hannover-Medaille statt eines Ehrenpreises" for "J", the blue ribbon for "B", else "".
std::string AwardText(const std::string& code);

// --- Veterinary certificate ------------------------------------------------------------------

struct TVetCount {
  int males = 0;
  int females = 0;
  int total = 0;
  bool operator==(const TVetCount&) const = default;
};
// The animals an entry stands for, by its sex or kind code and, for aviaries and groups, by its
// breed group compared as text.
TVetCount VetCount(const std::string& code, const std::string& group);

// --- Ring card slots -------------------------------------------------------------------------

// One slot of the lower ring card: the cage number and letter of a row, and the sex text or,
// for a breed heading, the breed in bold.
struct TCardSlot {
  std::string cage;
  std::string letter;
  std::string sex;
  bool bold = false;
  bool operator==(const TCardSlot&) const = default;
};

// The lower card follows the upper card row by row: slots 1 to 10 its left column, 11 to 20
// its right one. The upper card places a breed heading together with its first animal, and an
// animal together with a unit's second line, as one block that never splits: a block that does
// not fit into the rest of a column starts the next column (so a heading never takes a column's
// last row), and one that does not fit into the page starts the next page at slot 1. The report
// hands each row of a block to Heading or Row as it prints it, ends the block with Place, and
// starts every page with NewPage; the page footer prints Slots().
class TRingCardSlots {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kRowsPerColumn = 10;

  // A new page of the exhibitor's (or the next exhibitor's) card: every slot empty, then the
  // block that did not fit on the previous page.
  void NewPage();
  // A breed heading: the breed in bold, no cage number.
  void Heading(const std::string& breed);
  // An animal line (cage number, letter, sex text) or a unit's second line (no sex text).
  void Row(const std::string& cage, const std::string& letter, const std::string& sex);
  // Places the block: its first slot, or 0 when it goes to the next page.
  int Place();

  // Rows used on this page.
  int Used() const { return used_; }
  const std::array<TCardSlot, kSlots>& Slots() const { return slots_; }

 private:
  int used_ = 0;
  std::array<TCardSlot, kSlots> slots_;
  std::vector<TCardSlot> block_;
  // A block that did not fit on the page, put at the top of the next one.
  std::vector<TCardSlot> carried_;
};

// --- Labels ----------------------------------------------------------------------------------

struct TLabelFormat {
  int columns = 3;
  int rows = 7;
  double top = 0, bottom = 0, left = 10, right = 5;
  bool continuous = false;
};
// The designed format: 3 x 7 labels on A4, margins 0 / 0 / 10 / 5.
inline constexpr TLabelFormat kDesignedLabelFormat{};

struct TLabelSize {
  double width = 0;
  double height = 0;
};
// The gross label size in mm: the A4 width and length less the margins, divided by the columns
// and rows (continuous paper is computed the same way). Nothing for a count below 1.
std::optional<TLabelSize> LabelSize(const TLabelFormat& format);
// A size as the label windows show it: one decimal ("65,0", "42,4").
std::string LabelMeasure(double mm);
// "65,0 x 42,4".
std::string LabelSummary(const TLabelSize& size);

// A value of the address file: as stored, or in double quotes with inner quotes doubled when
// it holds ";", '"' or a line break.
std::string AddressFileValue(const std::string& value);
// One line of the address file: every value followed by ";", the last one too.
std::string AddressFileLine(const std::vector<std::string>& values);
inline constexpr const char* kAddressFileHead = "Name;Vorname;Straße;PLZ;Ort;";

}  // namespace kw
