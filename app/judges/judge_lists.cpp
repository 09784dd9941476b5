/*
 * Prints two lists over the judges: one walks the animals sorted by judge and cage and adds them
 * up per breed and per judge, the other walks the committed judges and gathers the lines of a text
 * file alongside the print. The constructors lay out the bands and hang the work on BeforePrint
 * handlers; Ausgeben then stores the settings those handlers read and runs the report. The
 * handlers hand results on through members, so the report and group headers have to reset counters
 * and load look-ups before the detail and footer bands use them. The text file is written once the
 * print is through.
 */
#include "app/judges/judge_lists.h"

#include <cstdio>
#include <fstream>

#include "app/core/aliases.h"
#include "app/judges/judging_list.h"
#include "app/judges/prize_store.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {

// The handlers capture `this` rather than the labels, so one may use a label that is created
// further down; they run with the report, when the pointers are set.
TFPRAnzTiere::TFPRAnzTiere(TSqlExecutor& executor) : executor_(executor) {
  // Every animal of the show. The order ends on the entry form and position (a numbered cage is
  // one row anyway), which no index of AUSPOS holds: the engine reads the table straight through
  // and sorts, instead of fetching row after row in the order of the judge index, which costs
  // a page read per row once the show outgrows the engine's page cache.
  SQLPRAnzTiere_L.SetDatabaseName(kAliasShow);
  SQLPRAnzTiere_L.SetSQL(
      "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA,\n"
      " GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, PR_NAME\n"
      "from AUSPOS\n"
      "order by PR_NAME, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY1_AUSNR, KEY1_POSNR");
  QRPRAnzTiere.SetDataSet(&SQLPRAnzTiere_L);
  QRPRAnzTiere.Page().SetPaperSize(rpt::psA4);

  rpt::TQRBand& header = QRPRAnzTiere.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(8);
  const std::pair<const char*, double> titles[] = {{"PR-ID", 0},         {"PR-Name", 14},       {"Tiere je Rasse", 60},
                                                   {"Abteilung", 84},    {"Tiere Preise %", 104}, {"Bezeichnung", 134}};
  int i = 0;
  for (auto [title, left] : titles)
    PrintBands().Label(header, "QRLTitel" + std::to_string(++i), title, {left, 1, 30},
                       {.size = PrintPx(13), .bold = true});

  // The group breaks when PR_NAME changes. That gives one block per judge because the query sorts
  // by PR_NAME first; with another leading sort column a judge's totals would be split over
  // several blocks.
  rpt::TQRGroup& judge = QRPRAnzTiere.AddGroup("QRGroupPR");
  judge.SetExpression("PR_NAME");
  judge.SetHeightMm(7);
  PrintBands().Rule(judge, "QRShapePR", 0, 0.5, 190);
  id_ = &PrintBands().Label(judge, "QRLPRID", "", {0, 1.5, 10}, {.size = PrintPx(13), .bold = true});
  id_->SetAlignment(rpt::taRightJustify);
  PrintBands().Field(judge, "QRPR_NAME", SQLPRAnzTiere_L, "PR_NAME", {14, 1.5, 60},
                     {.size = PrintPx(13), .bold = true});
  judge.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { JudgeBeforePrint(); };
  // Loads what the judge header looks up by number, before the first group starts. Reading it here
  // instead of in the constructor means that a later run sees prizes and breeds changed in
  // between.
  QRPRAnzTiere.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    slots_ = TPrizeStore(executor_).AllSlots();
    breeds_ = AllJudgeBreeds(executor_);
    judge_ids_ = std::make_unique<TAssignedJudgeIds>(executor_);
  };

  // A line per breed and department: a breed the judge has in two departments gets a line in
  // each, with that department, also where its cages follow each other.
  rpt::TQRGroup& breed = QRPRAnzTiere.AddGroup("QRGroupRasse");
  // The separator keeps the two parts apart: "Rasse 1" in department "12" and "Rasse 11" in
  // department "2" would otherwise both give "Rasse 112" and run together. Rows come by cage, not
  // by breed, so a breed interrupted by another starts a new line: cages 1 to 3 with A, 4 with B
  // and 5 with A give the counts 3, 1 and 1.
  breed.SetExpressionFunc([this] {
    return SQLPRAnzTiere_L.FieldByName("RASSETEXT").AsString() + '\x1f' + SQLPRAnzTiere_L.FieldByName("KEY2_ABT").AsString();
  });
  // This header takes no space and is not printed; it exists for its handler, which prepares the
  // breed footer while the query stands on the first row of the group.
  breed.SetHeight(0);
  breed.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    const std::string department = SQLPRAnzTiere_L.FieldByName("KEY2_ABT").AsString();
    // The department appears only when department, group and breed together are among the breeds
    // assigned to the judge; for other animals in his cages the field stays blank. The set was
    // filled by JudgeBeforePrint, so the judge group must lie outside the breed group.
    const bool judged = judged_breeds_.count({department, SQLPRAnzTiere_L.FieldByName("GRUPPE").AsString(),
                                            SQLPRAnzTiere_L.FieldByName("RASSE").AsString()}) > 0;
    department_->SetCaption(judged ? department : std::string());
    breed_animals_ = 0;
    print = false;
  };

  rpt::TQRBand& detail = QRPRAnzTiere.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeight(0);
  // One row is one animal. The band only counts: for the judge's total, which runs on over his
  // breeds, and for the breed line, which restarts with each breed group.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    ++animals_;
    ++breed_animals_;
    print = false;
  };

  rpt::TQRBand& breed_footer = QRPRAnzTiere.AddBand("QRBandRasseFuss", rpt::rbGroupFooter);
  breed.SetFooterBand(&breed_footer);
  breed_footer.SetHeightMm(5.5);
  breed_count_ = &PrintBands().Label(breed_footer, "QRLTiereRasse", "", {60, 0.5, 18}, {.size = PrintPx(13)});
  breed_count_->SetAlignment(rpt::taRightJustify);
  department_ =
      &PrintBands().Label(breed_footer, "QRLAbteilung", "", {84, 0.5, 15}, {.size = PrintPx(13), .bold = true});
  PrintBands().Field(breed_footer, "QRRASSETEXT", SQLPRAnzTiere_L, "RASSETEXT", {104, 0.5, 86}, {.size = PrintPx(13)});
  // Suppressing the line leaves the counting untouched, so the judge's total is the same with and
  // without breeds.
  breed_footer.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    breed_count_->SetCaption(std::to_string(breed_animals_));
    print = !without_breeds_;
  };

  rpt::TQRBand& judge_footer = QRPRAnzTiere.AddBand("QRBandPRFuss", rpt::rbGroupFooter);
  judge.SetFooterBand(&judge_footer);
  judge_footer.SetHeightMm(6);
  animals_label_ =
      &PrintBands().Label(judge_footer, "QRLTiere", "", {90, 0.5, 12}, {.size = PrintPx(13), .bold = true});
  animals_label_->SetAlignment(rpt::taRightJustify);
  prizes_label_ =
      &PrintBands().Label(judge_footer, "QRLPreise", "", {103, 0.5, 10}, {.size = PrintPx(13), .bold = true});
  prizes_label_->SetAlignment(rpt::taRightJustify);
  share_ = &PrintBands().Label(judge_footer, "QRLProzent", "", {114, 0.5, 16}, {.size = PrintPx(13), .bold = true});
  share_->SetAlignment(rpt::taRightJustify);
  prize_text_label_ = &PrintBands().Label(judge_footer, "QRLBezeichnung", "", {134, 0.5, 66}, {.size = PrintPx(13)});
  // The judge's animal total is complete only here, after his last row; the prizes were already
  // added up in his header.
  judge_footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    animals_label_->SetCaption(std::to_string(animals_));
    prizes_label_->SetCaption(std::to_string(prizes_));
    share_->SetCaption(PrizeShare(prizes_, animals_));
    prize_text_label_->SetCaption(prize_text_);
  };
  // The first instance alive holds the global pointer; a further one leaves it alone, and the
  // destructor clears it only if it points to the object being destroyed.
  if (!FPRAnzTiere) FPRAnzTiere = this;
}

TFPRAnzTiere::~TFPRAnzTiere() {
  if (FPRAnzTiere == this) FPRAnzTiere = nullptr;
}

// Starts a judge's block: clears the counters of the previous one and turns the name in the animal
// rows into the number under which slots and breeds are stored.
void TFPRAnzTiere::JudgeBeforePrint() {
  animals_ = prizes_ = breed_animals_ = 0;
  judge_ = judge_ids_->Of(SQLPRAnzTiere_L.FieldByName("PR_NAME").AsString());
  id_->SetCaption(std::to_string(judge_));
  // Indexing the map creates an empty list for a judge without slots, so no separate check is
  // needed; the same holds for his breeds below.
  const std::vector<TPrizeSlot>& lines = slots_[judge_];
  prizes_ = PrizeTotal(lines);
  prize_text_ = PrizeText(lines);
  judged_breeds_.clear();
  for (const TJudgeBreed& breed : breeds_[judge_]) judged_breeds_.insert({breed.department, breed.group, breed.breed});
}

// The option has to be set before the run, as the breed footer reads it while printing.
bool TFPRAnzTiere::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  without_breeds_ = settings.without_breeds;
  rpt::TReportCall call;
  call.report = &QRPRAnzTiere;
  call.query = &SQLPRAnzTiere_L;
  call.on_empty = [] { ui::ShowMessage("keine Daten vorhanden"); };
  call.output = output;
  // The look-up prepared for the run is released on both ways out, also when the report throws;
  // the exception itself goes on to the caller.
  try {
    const bool shown = rpt::RunReport(call);
    judge_ids_.reset();
    return shown;
  } catch (...) {
    judge_ids_.reset();
    throw;
  }
}

namespace {

// Quotes only where needed: `Hof 3` becomes `Hof 3;`, `Hof; links` becomes `"Hof; links";` and
// `Hof "Nord"` becomes `"Hof ""Nord""";`. An empty value gives a bare ";", which keeps the
// following fields in their places.
std::string FileField(const std::string& value) {
  if (value.find_first_of(";\"\r\n") == std::string::npos) return value + ";";
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\";";
}

// The mobile number stands in when there is no telephone number. The blank is added in either
// case, so a judge with neither yields " " and not an empty field.
std::string PhoneField(const TJudge& judge) { return (judge.telephone.empty() ? judge.mobile : judge.telephone) + " "; }

}  // namespace

// Without phone the sixth field is written empty rather than dropped, so the e-mail remains the
// seventh. Unlike in the printed line, the e-mail does not depend on `with_phone`. The result is
// still UTF-8; the caller converts it.
std::string DirectoryFileLine(const TJudge& judge, bool with_phone) {
  std::string line;
  for (const std::string* field : {&judge.first_name, &judge.surname, &judge.street, &judge.postcode, &judge.town})
    line += FileField(*field);
  line += FileField(with_phone ? PhoneField(judge) : std::string());
  line += FileField(judge.email);
  line += FileField(judge.association);
  return line + "\r\n";
}

// The query gets its text in Ausgeben, because the order depends on the settings of the run.
TFPRVerzeichnis::TFPRVerzeichnis(TSqlExecutor& executor) : executor_(executor) {
  SQLPRV_L.SetDatabaseName(kAliasShow);
  QRPRVerzeichnis.SetDataSet(&SQLPRV_L);
  QRPRVerzeichnis.Page().SetPaperSize(rpt::psA4);

  rpt::TQRBand& header = QRPRVerzeichnis.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(14);
  PrintBands().Label(header, "QRLTitel", "Preisrichter-Verzeichnis", {0, 1, 100}, {.size = PrintPx(16), .bold = true});
  title_number_ = &PrintBands().Label(header, "QRLlfdNr", "lfd.Nr.", {0, 8, 14}, {.size = PrintPx(13)});
  title_count_ = &PrintBands().Label(header, "QRLTierzahl", "Tierzahl", {170, 8, 20}, {.size = PrintPx(13)});

  rpt::TQRBand& detail = QRPRVerzeichnis.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(5.5);
  number_label_ = &PrintBands().Label(detail, "QRLNr", "", {0, 0.5, 10}, {.size = PrintPx(13)});
  number_label_->SetAlignment(rpt::taRightJustify);
  // A judge's line with his whole address runs onto a second line rather than over the count.
  line_ = &PrintBands().Label(detail, "QRLZeile", "", {14, 0.5, 154}, {.size = PrintPx(13), .fit_floor = 7});
  count_ = &PrintBands().Label(detail, "QRLAnzahl", "", {170, 0.5, 16}, {.size = PrintPx(13)});
  count_->SetAlignment(rpt::taRightJustify);
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { DetailBeforePrint(); };

  blocks_band_ = &QRPRVerzeichnis.AddChildBand("ChildBand1", detail);
  blocks_band_->SetHeightMm(6);
  blocks_ = &PrintBands().Label(*blocks_band_, "QRLBloecke", "", {14, 0.3, 176}, {.size = PrintPx(13)});
  PrintBands().Rule(*blocks_band_, "QRShapeBloecke", 14, 5.5, 176);
  // Decides first whether the band is wanted, so the cage ranges are not queried for nothing. The
  // ranges are found by the judge's name and joined in cage order, for example "1 - 40; 81 - 120;
  // ".
  blocks_band_->BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    print = settings_.with_blocks;
    if (!print) return;
    std::string text;
    for (const TSqlRow& row :
         executor_.Query(kAliasShow, "select KAEFIG_VON, KAEFIG_BIS from PREINT where PREINT_NAME = :dbname order by KAEFIG_VON",
                         {{"dbname", SQLPRV_L.FieldByName("PRV_NAME").AsString()}}))
      text += row[0] + " - " + row[1] + "; ";
    blocks_->SetCaption(text);
  };

  // Clears the collected lines, as a second run on the same object would otherwise append to those
  // of the first.
  QRPRVerzeichnis.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    number_ = 0;
    file_.clear();
    count_->SetCaption("");
  };
  QRPRVerzeichnis.AfterPrint = [this](rpt::TQuickRep&) { WriteFile(); };
  if (!FPRVerzeichnis) FPRVerzeichnis = this;
}

TFPRVerzeichnis::~TFPRVerzeichnis() {
  if (FPRVerzeichnis == this) FPRVerzeichnis = nullptr;
}

// Fills the printed line and collects the file line in the same pass, so both have the same order.
// A judge missing from the register still takes a running number, which lets the print have more
// entries than the file.
void TFPRVerzeichnis::DetailBeforePrint() {
  number_label_->SetCaption(std::to_string(++number_));
  const int id = SQLPRV_L.FieldByName("PRV_PRID").AsInteger();
  const std::optional<TJudge> judge = TJudgeRegister(executor_).Find(id);
  // Set ahead of the register check, so that a judge without a register entry shows his count too.
  count_->SetCaption(settings_.by_animal_count ? SQLPRV_L.FieldByName("PRV_NUMMERN").AsString() : std::string());
  if (!judge) {
    // Not in the register: the name as committed, no address and no file line.
    line_->SetCaption(SQLPRV_L.FieldByName("PRV_NAME").AsString());
    return;
  }
  std::string line = judge->surname + " " + judge->first_name + " " + judge->street + ",  " + judge->postcode + " " +
                     judge->town;
  if (settings_.with_phone_mail) line += ", Tel: " + PhoneField(*judge) + ", EMail: " + judge->email;
  line_->SetCaption(line);
  file_ += rtl::Utf8ToCp1252(DirectoryFileLine(*judge, settings_.with_phone_mail));
}

// Writes to a neighbouring ".neu" file and gives it the real name only after it is complete, so a
// write that breaks off does not leave half a directory behind.
void TFPRVerzeichnis::WriteFile() {
  const std::string target = rtl::MapPath(kFile);
  const std::string temp = target + ".neu";
  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(file_.data(), static_cast<std::streamsize>(file_.size()));
    // Closing flushes the buffer, so an error such as a full disk may show up only now; the state
    // is therefore tested after it. A failed open ends up in the same test.
    out.close();
    ok = static_cast<bool>(out);
  }
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    ui::ShowMessage("Die Datei " + target + " konnte nicht geschrieben werden");
  }
}

// Settings and query text must be in place before the run, since the bands read both the settings
// and the current row.
bool TFPRVerzeichnis::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  settings_ = settings;
  SQLPRV_L.SetSQL(std::string("select * from PRVERPFLICHTET\n\n\n\n") +
                  (settings.by_animal_count ? "order by PRV_NUMMERN" : "order by PRV_NAME"));
  // Both column titles go with the order by animal count; the running number in the lines is
  // printed in either order.
  title_number_->SetEnabled(settings.by_animal_count);
  title_count_->SetEnabled(settings.by_animal_count);
  rpt::TReportCall call;
  call.report = &QRPRVerzeichnis;
  call.query = &SQLPRV_L;
  call.on_empty = [] { ui::ShowMessage("keine Daten vorhanden"); };
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
