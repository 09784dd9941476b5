/*
 * Turns the cage rows of AUSPOS into the INHALTVERZ table and prints two reports.
 * InhaltverzAufbauen condenses the rows and refills the table; TFInhaltVerz later reads that
 * table, so its output is only as current as the last build. While TFInhaltVerz prints, its band
 * handlers also feed a TAnsiTextDatei, so the text file has the same rows in the same order as the
 * paper. TFQR_InhaltverzFarbe goes to AUSPOS directly and needs neither the table nor the file.
 * Both reports wire their handlers once in BuildBands and are started through Ausgeben.
 */
#include "app/catalogue/contents_list.h"

#include <cerrno>
#include <cstring>

#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/report/units.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Positions in layout units; every text line 16 units high.
const rpt::TBandWriter kContentsBands({.line_height = [](double) { return 16.0; }});

void A4Portrait(rpt::TQuickRep& report, int columns) {
  rpt::TPageSetup& page = report.Page();
  page.SetPaperSize(rpt::psA4);
  page.SetOrientation(rpt::poPortrait);
  page.top_margin_mm = page.bottom_margin_mm = page.left_margin_mm = page.right_margin_mm = 10;
  page.SetColumns(columns);
}

// Trailing blanks are cut because a char column such as IHV_KAEFIGGROESSE char(3) is padded to its
// full width, and the padding would otherwise reach the labels and the text file.
std::string Text(db::TDataSet& query, const char* field) {
  return rtl::TrimRight(query.FieldByName(field).AsString());
}
// A null column reads as 0, so the handlers can format the result without a check of their own.
int Integer(db::TDataSet& query, const char* field) {
  const db::TField& f = query.FieldByName(field);
  return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace

// ---- the build ----

std::vector<TInhaltverzEintrag> InhaltverzAufbauen(TSqlExecutor& executor,
                                                   const std::function<void(const std::string&)>& progress) {
  // The insert further down names this column, so it has to exist before the refill starts. The
  // change is made ahead of the transaction guard and is not part of that transaction.
  if (!executor.Probe(kAliasShow, "select IHV_KAEFIGGROESSE from INHALTVERZ"))
    executor.Execute(kAliasShow, "alter Table INHALTVERZ add (IHV_KAEFIGGROESSE char(3))");
  // The order by cage number is what makes runs visible: a breed whose cages are interrupted by
  // another breed gets one entry per stretch. Cages 1 to 3 of A, 4 of B and 5 of A give three
  // entries: A 1-3, B 4-4, A 5-5.
  const std::vector<TSqlRow> rows = executor.Query(
      kAliasShow,
      "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY3_KAEFIGNR, RASSETEXT, KAEFIGGROESSE from AUSPOS "
      "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  std::vector<TInhaltverzEintrag> entries;
  std::string abt, gruppe, rasse;
  TInhaltverzEintrag current;
  // Starts a run from its first row. Breed text and cage size come from that row alone; later rows
  // of the run change only the count and the last number. A cage number that is not numeric
  // becomes 0.
  auto take = [&](const TSqlRow& r) {
    current.kaefig_von = rtl::StrToIntDef(r.at(3), 0);
    current.anzahl = 0;
    rasse = r.at(2);
    current.rassetext = r.at(4);
    current.kaefiggroesse = r.at(5);
  };
  // Numbers the entries from 1 in cage order. It must run before take, which overwrites current.
  auto write = [&] {
    current.zaehler = static_cast<int>(entries.size()) + 1;
    entries.push_back(current);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TSqlRow& r = rows[i];
    if (i == 0) {
      abt = r.at(0), gruppe = r.at(1);
      // The first row has no run before it, so nothing is written here.
      take(r);
    } else if (r.at(0) != abt || r.at(1) != gruppe || r.at(2) != rasse) {
      write();
      abt = r.at(0), gruppe = r.at(1);
      take(r);
    }
    // Counts rows, not numbers: two rows that share cage number 7 give von 7, bis 7 and anzahl 2.
    ++current.anzahl;
    current.kaefig_bis = rtl::StrToIntDef(r.at(3), 0);
  }
  // A run is written when the next one begins, so the last run needs this extra call. Without rows
  // there is no entry, and INHALTVERZ ends up empty.
  if (!rows.empty()) write();

  // All entries are already in memory, so the transaction covers just the delete and the inserts.
  // An exception from here on, including one thrown by progress, leaves before Commit.
  TTransactionGuard transaction(executor, kAliasShow);
  executor.Execute(kAliasShow, "delete from INHALTVERZ");
  auto insert = executor.Prepare(
      kAliasShow,
      "insert into INHALTVERZ (IHV_ZAEHLER, IHV_RASSETEXT, IHV_KAEFIGGROESSE, IHV_KAEFIG_VON, IHV_KAEFIG_BIS, "
      "IHV_ANZAHL) values (:z, :t, :g, :v, :b, :a)");
  for (const TInhaltverzEintrag& e : entries) {
    insert->Execute({{"z", std::to_string(e.zaehler)},
                     {"t", e.rassetext},
                     {"g", e.kaefiggroesse},
                     {"v", std::to_string(e.kaefig_von)},
                     {"b", std::to_string(e.kaefig_bis)},
                     {"a", std::to_string(e.anzahl)}});
    if (progress) progress(e.rassetext);
  }
  transaction.Commit();
  return entries;
}

// ---- the contents file ----

TAnsiTextDatei::~TAnsiTextDatei() { Aufgeben(); }

// Always throws, so callers need no return after it. The stream is closed and the temporary file
// removed first, which leaves the object ready for another Oeffnen.
void TAnsiTextDatei::Fehler() {
  const std::string shown = target_;
  Aufgeben();
  throw rtl::Exception("Die Datei " + shown + " kann nicht geschrieben werden.");
}

// Drops an unfinished earlier file first. The target itself is not touched here, only the name
// with ".tmp" appended.
void TAnsiTextDatei::Oeffnen(const std::string& path) {
  Aufgeben();
  target_ = rtl::MapPath(path);
  temp_ = target_ + ".tmp";
  // Binary mode keeps the C library from translating line ends, since Zeile appends CR LF itself.
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) Fehler();
}

// Without an open file the line is dropped silently, so Oeffnen has to come first.
void TAnsiTextDatei::Zeile(const std::string& utf8) {
  if (file_ == nullptr) return;
  const std::string line = rtl::Utf8ToCp1252(utf8) + "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) Fehler();
}

void TAnsiTextDatei::Fertig() {
  if (file_ == nullptr) return;
  // Buffered data may fail to reach the disk only now, so the results of flush and close decide
  // whether the target may be replaced.
  const bool ok = std::fflush(file_) == 0 && std::fclose(file_) == 0;
  // Reset before Fehler can run, because Aufgeben closes whatever stream is still set.
  file_ = nullptr;
  if (!ok || std::rename(temp_.c_str(), target_.c_str()) != 0) Fehler();
  // With the name cleared, a later Aufgeben has nothing to remove.
  temp_.clear();
}

// May be called at any time and repeatedly; after Fertig it does nothing. The stream is closed
// before the file is removed, as some systems refuse to delete an open file.
void TAnsiTextDatei::Aufgeben() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

// For example, a;b becomes "a;b" and 5" x becomes "5"" x", while plain text comes back unchanged.
std::string InhaltverzFeld(const std::string& text) {
  if (text.find(';') == std::string::npos && text.find('"') == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// ---- TFInhaltVerz ----

TFInhaltVerz::TFInhaltVerz(TSqlExecutor&) {
  SQLInhaltVerz.SetDatabaseName(kAliasShow);
  A4Portrait(QRInhaltVerz, 2);
  BuildBands();
  // Only the first living instance is published in the global; the destructor clears it only if it
  // still points to that instance.
  if (!FInhaltVerz) FInhaltVerz = this;
}

TFInhaltVerz::~TFInhaltVerz() {
  if (FInhaltVerz == this) FInhaltVerz = nullptr;
}

void TFInhaltVerz::BuildBands() {
  rpt::TQRBand& header = QRInhaltVerz.AddBand("QRBdPageheader", rpt::rbColumnHeader);
  header.SetHeight(22);
  kContentsBands.Label(header, "QRLRasse", "Rasse", {4, 1, 180}, {.bold = true});
  // "von" and "bis" stand over their numbers, each right-aligned with them.
  kContentsBands.Label(header, "QRLKaefig", "Katalog-Nr   von", {130, 1, 115},
               {.bold = true, .alignment = rpt::taRightJustify});
  kContentsBands.Label(header, "QRLKaefigBis", "bis", {250, 1, 45}, {.bold = true, .alignment = rpt::taRightJustify});
  kContentsBands.Label(header, "QRLAnzahl", "Anzahl", {300, 1, 50}, {.bold = true, .alignment = rpt::taRightJustify});

  rpt::TQRBand& detail = QRInhaltVerz.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(17);
  rpt::TQRLabel& rasse =
      kContentsBands.Label(detail, "QRDBRassetext", "", {4, 1, 186}, {.fit_floor = kKatalogUeberschriftMinimum});
  // Right edges match the header band: 200 + 45 = 245 = 130 + 115 for "von". Move a label here and
  // its heading has to move too.
  rpt::TQRLabel& von = kContentsBands.Label(detail, "QRDBKaefigVon", "", {200, 1, 45}, {.alignment = rpt::taRightJustify});
  rpt::TQRLabel& bis = kContentsBands.Label(detail, "QRDBKaefigBis", "", {250, 1, 45}, {.alignment = rpt::taRightJustify});
  rpt::TQRLabel& anzahl = kContentsBands.Label(detail, "QRDBAnzahl", "", {300, 1, 50}, {.alignment = rpt::taRightJustify});
  // The line ends at 356 + 3 = 359, half of the 718 units the footer label spans, which is one of
  // the two columns. Its height equals the band's 17, so the pieces join from row to row.
  kContentsBands.Shape(detail, "QRShape1", rpt::qrsVertLine, {356, 0, 3, 17});
  // Runs once per printed row and also writes that row to the file. The labels get grouped digits,
  // the file plain ones. The five fields must keep the order of the heading line written in the
  // report's BeforePrint. The captured labels have to live as long as the report.
  detail.BeforePrint = [this, &rasse, &von, &bis, &anzahl](rpt::TQRCustomBand&, bool&) {
    const std::string text = Text(SQLInhaltVerz, "IHV_RASSETEXT"), groesse = Text(SQLInhaltVerz, "IHV_KAEFIGGROESSE");
    const int v = Integer(SQLInhaltVerz, "IHV_KAEFIG_VON"), b = Integer(SQLInhaltVerz, "IHV_KAEFIG_BIS"),
              a = Integer(SQLInhaltVerz, "IHV_ANZAHL");
    rasse.SetCaption(text);
    von.SetCaption(rtl::FormatFloat("#,###", v));
    bis.SetCaption(rtl::FormatFloat("#,###", b));
    anzahl.SetCaption(rtl::FormatFloat("#,###", a));
    FDatei.Zeile(InhaltverzFeld(text) + ";" + InhaltverzFeld(groesse) + ";" + std::to_string(v) + ";" +
                 std::to_string(b) + ";" + std::to_string(a) + ";");
  };

  rpt::TQRBand& footer = QRInhaltVerz.AddBand("QRBdFooter", rpt::rbPageFooter);
  footer.SetHeight(18);
  rpt::TQRLabel& seite = kContentsBands.Label(footer, "QRSeite", "", {0, 1, 718}, {.alignment = rpt::taCenter});
  footer.BeforePrint = [this, &seite](rpt::TQRCustomBand&, bool&) { seite.SetCaption(std::to_string(++FSeite)); };
  QRInhaltVerz.AddBand("QRBDSumme", rpt::rbSummary).SetHeight(0);

  QRInhaltVerz.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // One less than the first page number, because the footer increments before it shows the
    // value: a start of 5 stores 4 and the first page prints 5. Without the dialog, numbering
    // starts at 1.
    FSeite = rtl::StrToInt(FKatalogDruckAufruf ? FKatalogDruckAufruf->EdBeginnmitSeite.Text() : "1") - 1;
    FDatei.Oeffnen(kDatei);
    FDatei.Zeile("Rasse;K-Größe;von Nummer;bis Nummer;Anzahl;");
  };
  // Only a run that went through to its end replaces the file.
  QRInhaltVerz.AfterPrint = [this](rpt::TQuickRep&) { FDatei.Fertig(); };
}

bool TFInhaltVerz::Ausgeben(bool nach_kaefig, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  // The cage number as second key puts several runs of one breed into cage order.
  SQLInhaltVerz.SetSQL(std::string("select * from INHALTVERZ\n") +
                       (nach_kaefig ? "order by IHV_KAEFIG_VON" : "order by IHV_RASSETEXT, IHV_KAEFIG_VON"));
  rpt::TReportCall call;
  call.report = &QRInhaltVerz;
  call.query = &SQLInhaltVerz;
  call.on_empty = on_empty;
  call.output = output;
  try {
    const bool shown = rpt::RunReport(call);
    // Does nothing after a completed run, where Fertig has already closed the file; after a run
    // that stopped short it removes the temporary file. The catch branch does the same for
    // exceptions.
    FDatei.Aufgeben();
    return shown;
  } catch (...) {
    FDatei.Aufgeben();
    throw;
  }
}

// ---- TFQR_InhaltverzFarbe ----

TFQR_InhaltverzFarbe::TFQR_InhaltverzFarbe() {
  SQLAUP_L.SetDatabaseName(kAliasShow);
  // The groups break when the breed or colour text changes, so the rows must arrive sorted by
  // exactly these two columns.
  SQLAUP_L.SetSQL("select RASSETEXT, FARBETEXT from AUSPOS order by RASSETEXT, FARBETEXT");
  A4Portrait(QRInhaltverzFarbe, 2);
  QRInhaltverzFarbe.print_if_empty = true;
  BuildBands();
  if (!FQR_InhaltverzFarbe) FQR_InhaltverzFarbe = this;
}

TFQR_InhaltverzFarbe::~TFQR_InhaltverzFarbe() {
  if (FQR_InhaltverzFarbe == this) FQR_InhaltverzFarbe = nullptr;
}

// Only the title and the group footers reach the paper; group headers and detail band suppress
// themselves and just keep the counts. Rows A blau, A blau, A weiss print 2 for "A blau", 1 for "A
// weiss" and 3 for "A".
void TFQR_InhaltverzFarbe::BuildBands() {
  rpt::TQRBand& header = QRInhaltverzFarbe.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(24);
  kContentsBands.Label(header, "QRLTitel", "Rasse-Verzeichnis", {0, 1, 718}, {.bold = true, .alignment = rpt::taCenter});

  rpt::TQRGroup& rasse = QRInhaltverzFarbe.AddGroup("QRBdGrpRasse");
  rasse.SetExpressionFunc([this] { return Text(SQLAUP_L, "RASSETEXT"); });
  rpt::TQRGroup& farbe = QRInhaltverzFarbe.AddGroup("QRBdGrpFarbe");
  farbe.SetExpressionFunc([this] { return Text(SQLAUP_L, "FARBETEXT"); });
  rpt::TQRBand& detail = QRInhaltverzFarbe.AddBand("QRBdDetail", rpt::rbDetail);

  rpt::TQRBand& farbe_fuss = QRInhaltverzFarbe.AddBand("QRBdFussFarbe", rpt::rbGroupFooter);
  farbe.SetFooterBand(&farbe_fuss);
  farbe_fuss.SetHeight(17);
  rpt::TQRLabel& anz_farbe =
      kContentsBands.Label(farbe_fuss, "QRLAnzFarbe", "", {0, 1, 40}, {.alignment = rpt::taRightJustify});
  rpt::TQRLabel& farbetext = kContentsBands.Label(farbe_fuss, "QRLFarbetext", "", {50, 1, 300}, {.fit_floor = kKatalogUeberschriftMinimum});
  rpt::TQRBand& rasse_fuss = QRInhaltverzFarbe.AddBand("QRBdFussRasse", rpt::rbGroupFooter);
  rasse.SetFooterBand(&rasse_fuss);
  rasse_fuss.SetHeight(19);
  rpt::TQRLabel& anz_rasse =
      kContentsBands.Label(rasse_fuss, "QRLAnzRasse", "", {0, 1, 40}, {.bold = true, .alignment = rpt::taRightJustify});
  rpt::TQRLabel& rassetext = kContentsBands.Label(rasse_fuss, "QRLRassetext", "", {50, 1, 300}, {.bold = true});

  // The caption is taken while the query stands on a row of the new breed, so the footer need not
  // read the query again. The count must restart here, or it would carry over from the previous
  // breed.
  rasse.BeforePrint = [this, &rassetext](rpt::TQRCustomBand&, bool& print) {
    rassetext.SetCaption(Text(SQLAUP_L, "RASSETEXT"));
    breed_count_ = 0;
    print = false;
  };
  farbe.BeforePrint = [this, &farbetext](rpt::TQRCustomBand&, bool& print) {
    farbetext.SetCaption(Text(SQLAUP_L, "RASSETEXT") + " " + Text(SQLAUP_L, "FARBETEXT"));
    colour_count_ = 0;
    print = false;
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    ++breed_count_;
    ++colour_count_;
    print = false;
  };
  farbe_fuss.BeforePrint = [this, &anz_farbe](rpt::TQRCustomBand&, bool& print) {
    // In breed-only mode the colour lines are left out, but the breed total is unaffected because
    // the detail band counts both levels separately.
    print = !nur_rasse_;
    anz_farbe.SetCaption(std::to_string(colour_count_));
  };
  rasse_fuss.BeforePrint = [this, &anz_rasse](rpt::TQRCustomBand&, bool&) {
    anz_rasse.SetCaption(std::to_string(breed_count_));
  };
  QRInhaltverzFarbe.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    breed_count_ = colour_count_ = 0;
    // Read once per run, so the choice holds for the whole report. Without the dialog, colour
    // lines are printed as well.
    nur_rasse_ = FKatalogDruckAufruf != nullptr && FKatalogDruckAufruf->CBnurRasse.Checked();
  };
}

bool TFQR_InhaltverzFarbe::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRInhaltverzFarbe;
  call.query = &SQLAUP_L;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
