/*
 * Turns one stored entry form into the text file an exhibitor receives. ReadConfirmation collects
 * the header, positions, donations and championships into a TConfirmation, ConfirmationLines lays
 * that out without touching the database, and WriteConfirmationFile stores the bytes made by
 * ConfirmationBytes. The layout is plain text in fixed columns, so the pad widths, the blank runs
 * and the texts of PositionText depend on one another.
 */
#include "app/entries/confirmation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/core/aliases.h"
#include "app/core/row_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/fd_io.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Two decimals with grouped thousands: 1234.5 at precision 6 gives "1.234,50".
std::string Amount(float value, int precision) {
  return rtl::FloatToStrF(value, rtl::ffNumber, precision, 2);
}

// The label is right-aligned to column 49 and the amount to column 60, so the amounts of all total
// lines end in one column.
std::string TotalLine(const std::string& label, float amount) {
  return rtl::Utf8PadLeft(label, 49) + rtl::Utf8PadLeft(Amount(amount, 6), 11);
}

// Positions count from 1. Of a 22-character IBAN this keeps the first three and the last four
// characters, and 3 + 15 + 4 restores the length. The run of X is fixed, whatever the length of
// the input.
std::string MaskedIban(const std::string& iban) {
  return rtl::Utf8Copy(iban, 1, 3) + "XXXXXXXXXXXXXXX" + rtl::Utf8Copy(iban, 19, 4);
}

// Each text is padded to ten characters, and an unknown code gives ten blanks, so the colour after
// it starts in the same column. A new text must keep that width.
std::string PositionText(const std::string& code) {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"1", "1,0 jung  "}, {"2", "1,0 alt   "}, {"3", "0,1 jung  "}, {"4", "0,1 alt   "},
      {"V", "Voliere   "}, {"Z", "Paar      "}, {"S", "Stamm ZB  "}, {"P", "Stamm PR  "},
      {"L", "Stamm RL  "}, {"A", "Stamm     "}, {"E", "Eier      "}};
  for (const auto& [c, text] : kTexts)
    if (code == c) return text;
  return "          ";
}

}  // namespace

// The header decides: without a row that has an e-mail address the other three queries are not
// run. A NULL address fails the comparison with '' just as an empty one does.
std::optional<TConfirmation> ReadConfirmation(TSqlExecutor& executor, int ausnr) {
  const TSqlParams p = {{"a", std::to_string(ausnr)}};
  const auto heads =
      executor.Query(kAliasShow,
                     "select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, TELEFON, EMAIL, BANKNAME, "
                     "IBAN, KONTOINHABER, REGVETNR, "
                     "SACHESTATTE, UNKOSTEN_DM, KATALOG_DM, STANDGELD_POS, STANDGELD_ERR, "
                     "MEISTER_DM, STIFTDM1, DIVK1, DIVK2, "
                     "DIVK1_DM, DIVK2_DM from AUSKOPF where AUSNR = :a and EMAIL <> ''",
                     p);
  if (heads.empty()) return std::nullopt;
  const TSqlRow& h = heads.front();
  using namespace cells;
  TConfirmation c;
  // The cell indexes follow the order of the select list, so a column inserted in the middle
  // shifts each index after it.
  c.ausnr = Int(h, 0);
  c.name = Text(h, 1);
  c.vorname = Text(h, 2);
  c.strasse = Text(h, 3);
  c.plz = Text(h, 4);
  c.ort = Text(h, 5);
  c.telefon = Text(h, 6);
  c.email = Text(h, 7);
  c.bankname = Text(h, 8);
  c.iban = Text(h, 9);
  c.kontoinhaber = Text(h, 10);
  c.regvetnr = Text(h, 11);
  c.sachestatte = Text(h, 12);
  c.unkosten_dm = Float(h, 13);
  c.katalog_dm = Float(h, 14);
  c.standgeld_pos = Float(h, 15);
  c.standgeld_err = Float(h, 16);
  c.meister_dm = Float(h, 17);
  c.stiftdm1 = Float(h, 18);
  c.divk1 = Int(h, 19);
  c.divk2 = Int(h, 20);
  c.divk1_dm = Float(h, 21);
  c.divk2_dm = Float(h, 22);
  // The order by number matters beyond the numbering: ConfirmationLines starts a new heading
  // wherever the breed changes from one position to the next.
  for (const TSqlRow& r : executor.Query(
           kAliasShow,
           "select KEY1_POSNR, KEY2_GESCHLECHT, RASSETEXT, FARBETEXT, STANDGELD, VK_PREIS "
           "from AUSPOS where KEY1_AUSNR = :a order by KEY1_POSNR",
           p))
    c.positions.push_back({Int(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), Float(r, 4), Int(r, 5)});
  for (const TSqlRow& r : executor.Query(kAliasShow,
                                         "select ABWANZAHL, ABWBEZ, ABWTEXT, ABWABT from "
                                         "ABWPREISGELD where ABWAUSNR = :a order by ABWID",
                                         p))
    c.donations.push_back({Int(r, 0), Text(r, 1), Text(r, 2), Text(r, 3)});
  for (const TSqlRow& r : executor.Query(kAliasShow,
                                         "select ART, AMRASSETEXT, AMFARBETEXT from AUSMSTR where "
                                         "AUSNR = :a order by AUSNR, POSNR",
                                         p))
    c.championships.push_back({Text(r, 0), Text(r, 1), Text(r, 2)});
  return c;
}

// Prints the amounts as the header holds them and adds nothing up; "Standgeld gesamt" is
// standgeld_err. Blank lines are entries of the result too, so the number of lines depends on
// which optional parts appear.
std::vector<std::string> ConfirmationLines(const TConfirmation& f, const std::string& ausstellung,
                                           const std::string& veranstalter,
                                           const std::string& fee_name1,
                                           const std::string& fee_name2) {
  std::vector<std::string> l = {ausstellung, veranstalter, ""};
  l.push_back("Ihre Melde-Nr.:" + std::to_string(f.ausnr) + std::string(10, ' ') +
              "Registrierungs-(Veterinär)Nr.: " + f.regvetnr);
  l.insert(l.end(), {"", "Ihre Adresse:",
                     f.vorname + " " + f.name + ", " + f.strasse + ", " + f.plz + " " + f.ort, "",
                     "Telefon-Nr: " + f.telefon, "E-Mail: " + f.email,
                     "IBAN: " + MaskedIban(f.iban) + "    Bank: " + f.bankname,
                     "Kontoinhaber: " + f.kontoinhaber, ""});
  if (f.sachestatte == "J")
    l.push_back("Ich möchte eine Hannover-Medaille statt eines Ehrenpreises");
  if (f.sachestatte == "B")
    l.push_back("Ich möchte ein Blaues Band 2020/2021 statt eines Ehrenpreises");
  l.push_back("");
  // The 55 blanks match the width to which each position is padded below, which puts "Stand-"
  // above the amounts.
  l.push_back(std::string(55, ' ') + "Stand- Vk-");
  l.push_back("Pos Geschl.   Rasse / Farbe                            geld   Preis");
  l.push_back(std::string(69, '-'));
  l.push_back("");
  // Starting with the first position's breed keeps the loop from printing that heading twice.
  // Without positions a line of 13 blanks remains.
  std::string heading = f.positions.empty() ? std::string() : f.positions.front().breed_text;
  l.push_back(std::string(13, ' ') + heading);
  for (const TConfirmationPosition& p : f.positions) {
    // Only the previous breed is compared: Italiener, Italiener, Zwerg-Wyandotten gives two
    // headings, and a breed that returns after another one is headed again.
    if (p.breed_text != heading) {
      heading = p.breed_text;
      l.push_back("");
      l.push_back(std::string(13, ' ') + heading);
    }
    const std::string left =
        rtl::Format("%2.2d", {p.posnr}) + "  " + PositionText(p.code) + p.colour_text + " ";
    // Padding counts characters, so "weiß" does not shift the amount. A price of 0 is printed as
    // "uvk.".
    l.push_back(rtl::Utf8PadRight(left, 55) + Amount(p.standgeld, 5) + "   " +
                (p.vk_preis == 0 ? std::string("uvk.") : std::to_string(p.vk_preis)));
  }
  l.push_back("");
  l.push_back(TotalLine("Standgeld Tiere: ", f.standgeld_pos));
  l.push_back(TotalLine("Kostenbeitrag: ", f.unkosten_dm));
  l.push_back(TotalLine("Katalog: ", f.katalog_dm));
  l.push_back(TotalLine("Stiftungen: ", f.stiftdm1));
  // Left out at zero, unlike the four totals above it. The two further fees depend on their count,
  // not on their amount.
  if (f.meister_dm != 0) l.push_back(TotalLine("Meisterschaften: ", f.meister_dm));
  if (f.divk1 > 0) l.push_back(TotalLine(std::to_string(f.divk1) + " " + fee_name1, f.divk1_dm));
  if (f.divk2 > 0) l.push_back(TotalLine(std::to_string(f.divk2) + " " + fee_name2, f.divk2_dm));
  l.push_back(TotalLine("Standgeld gesamt: ", f.standgeld_err));
  // The stored amount decides, not the list: donations are not listed while stiftdm1 is 0.
  if (f.stiftdm1 != 0) {
    l.push_back("");
    l.push_back("     Verwendung der Stiftungen:");
    for (const TConfirmationDonation& d : f.donations)
      l.push_back("     " + std::to_string(d.anzahl) + " " + d.bez + " auf: " + d.text +
                  (d.abt == "J" ? " in der Jugendgruppe" : ""));
  }
  // Added even when no championships follow, so such a form ends with an empty line.
  l.push_back("");
  if (!f.championships.empty()) {
    l.push_back("     Meisterschaften mit folgenden Rassen / Farben:");
    for (const TConfirmationChampionship& m : f.championships)
      l.push_back("     " + m.art + " " + m.breed_text + " " + m.colour_text);
  }
  return l;
}

// The last line gets its CR LF as well, and an empty list gives the byte-order mark alone.
std::string ConfirmationBytes(const std::vector<std::string>& lines) {
  std::string bytes = "\xEF\xBB\xBF";
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

void WriteConfirmationFile(const std::string& native_path, const std::vector<std::string>& lines) {
  const std::string bytes = ConfirmationBytes(lines);
  const std::string temp = native_path + ".tmp";
  // The temporary file lies in the target's folder, so the rename stays within one file system.
  // O_TRUNC clears what an earlier broken-off run may have left.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw rtl::EOSError("Die Datei " + native_path + " kann nicht geschrieben werden", errno);
  // The data is flushed to disk before the rename, so that the final name does not point to
  // content still waiting to be written.
  const bool written = rtl::WriteFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Saved at once, because close may overwrite errno.
  const int error = errno;
  ::close(fd);
  // After a failed write the rename is not tried, and the old file stays as it was.
  if (!written || std::rename(temp.c_str(), native_path.c_str()) != 0) {
    // Picks the error of the step that failed: errno is the rename's if the write succeeded,
    // otherwise the saved one counts. It must be read before unlink can change it.
    const int code = written ? errno : error;
    ::unlink(temp.c_str());
    throw rtl::EOSError("Die Datei " + native_path + " kann nicht geschrieben werden", code);
  }
}

}  // namespace kw
