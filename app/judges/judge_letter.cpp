/*
 * Prints the assignment letters, one judge after another, and provides the window for editing
 * their two text blocks. Ausgeben checks that both blocks exist, takes over the settings, opens
 * the lookups and runs the report; ReportBeforePrint then fills what all letters share,
 * LetterHeadBeforePrint what belongs to one judge, and the group bands count his animals by
 * colour, breed and in total. The editor window writes the block files that the report reads, so a
 * saved change appears in the next run.
 */
#include "app/judges/judge_letter.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/core/message_box.h"
#include "app/judges/commitments.h"
#include "app/judges/judge_messages.h"
#include "app/judges/judge_register.h"
#include "app/judges/judging_list.h"
#include "app/judges/show_contact.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {

// Block 1 is the text before the list of breeds; any other number gives the path of the text after
// it.
std::string JudgeLetterTextPath(int block) {
  return rtl::MapPath(block == 1 ? "C:\\ZRW\\Veradirad\\Vorlagen\\TBVpflPR1.txt"
                                 : "C:\\ZRW\\Veradirad\\Vorlagen\\TBVpflPR2.txt");
}

std::string JudgeLetterLogoPath() { return rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen\\TolvarLogo.JPG"); }

namespace {

// The contact's long name, street, place and e-mail address print smaller, down to the first size;
// a breed with its colour down to the second.
constexpr double kFitFloor = 6, kBreedFloor = 8;

// Cleared first, so a missing file leaves an empty picture and not the one of an earlier run.
void LoadOrEmpty(rpt::TQRImage& image, const std::string& path) {
  image.Clear();
  try {
    if (std::filesystem::exists(path)) image.LoadFromFile(path);
  } catch (const rtl::Exception&) {
    image.Clear();  // a damaged picture: the letter without it
  }
}

// Does not ask whether the file exists, since Ausgeben has refused to start without both blocks; a
// failed load still ends in an empty text.
void LoadOrEmpty(rpt::TQRRichText& text, const std::string& path) {
  text.Clear();
  try {
    text.LoadFromFile(path);
  } catch (const rtl::Exception&) {
    text.Clear();  // a damaged text block: the letter without it
  }
}

}  // namespace

// What LetterHeadBeforePrint needs to find a judge's address. It exists only while Ausgeben runs
// the report, and its country statement is prepared once and then queried for each letter.
struct TFPRAnzRasseFarbe::TLookups {
  explicit TLookups(TSqlExecutor& executor)
      : judge_ids(executor),
        judges(executor),
        country(executor.Prepare(kAliasAddresses, "select LAN_NAME from LAND where LAN_KUERZEL = :paland")) {}
  TAssignedJudgeIds judge_ids;
  TJudgeRegister judges;
  std::unique_ptr<TSqlStatement> country;
};

// Lays out the report: the judge's group outermost, then breed, then colour, each with a footer
// for its count. The label pointers refer to objects added to the bands, and the handlers capture
// this object, so both are used only while it lives.
TFPRAnzRasseFarbe::TFPRAnzRasseFarbe(TSqlExecutor& executor) : executor_(executor) {
  // The animals of the judges in the range; the letter counts them and prints nothing of the
  // assignment rows (the judge's id comes from his own rows, LetterHeadBeforePrint), so it reads
  // AUSPOS alone: one row per animal, without a join per row.
  SQLPRAnzRasseFarbe.SetDatabaseName(kAliasShow);
  // Both ends of the name range are included, so equal names select one judge. Ordering by name
  // keeps each judge's rows together, as the group on PR_NAME needs; the cage order decides which
  // animals of a breed follow one another.
  SQLPRAnzRasseFarbe.SetSQL(
      "select KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY2_ABT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA,\n"
      " GRUPPE, RASSE, FARBE, ABT, RASSETEXT, FARBETEXT, PR_NAME\n"
      "from AUSPOS\n"
      "where PR_NAME >= :paprname_von and PR_NAME <= :paprname_bis\n"
      "order by PR_NAME, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  QRPRAnzRasseFarbe.SetDataSet(&SQLPRAnzRasseFarbe);
  QRPRAnzRasseFarbe.Page().SetPaperSize(rpt::psA4);
  QRPRAnzRasseFarbe.Page().SetOrientation(rpt::poPortrait);

  rpt::TQRGroup& head = QRPRAnzRasseFarbe.AddGroup("QRGroupPR");
  head.SetExpression("PR_NAME");
  // Starts each judge on a page of his own.
  head.SetForceNewPage(true);
  head.SetHeightMm(105);
  QRImageLogo = &head.Add<rpt::TQRImage>("QRImageLogo");
  QRImageLogo->SetBounds(PrintMm(0), PrintMm(0), PrintMm(27.8), PrintMm(27.8));
  QRImageLogo->SetStretch(true);
  QRMBriefkopf = &head.Add<rpt::TQRMemo>("QRMBriefkopf");
  QRMBriefkopf->SetBounds(PrintMm(32), PrintMm(3), PrintMm(130), PrintMm(16));
  QRMBriefkopf->SetAlignment(rpt::taCenter);
  QRMBriefkopf->Font().name = kPrintSans;
  QRMBriefkopf->Font().size = PrintPx(16);
  // Without wrapping, the letterhead keeps its stored line breaks; a line that is too wide is
  // fitted by a smaller font, down to the floor set below.
  QRMBriefkopf->SetWordWrap(false);
  QRMBriefkopf->SetFitFloor(kLetterheadFloor);
  QRLAbsender = &PrintBands().Label(head, "QRLAbsender", "", {10, 38, 95}, {.size = PrintPx(11)});
  QRLName = &PrintBands().Label(head, "QRLName", "", {10, 46, 95}, {.size = PrintPx(15)});
  QRLStrasse = &PrintBands().Label(head, "QRLStrasse", "", {10, 52, 95}, {.size = PrintPx(15)});
  QRLPLZ = &PrintBands().Label(head, "QRLPLZ", "", {10, 58, 14}, {.size = PrintPx(15)});
  QRLOrt = &PrintBands().Label(head, "QRLOrt", "", {25, 58, 80}, {.size = PrintPx(15)});
  QRLLand = &PrintBands().Label(head, "QRLLand", "", {10, 64, 95}, {.size = PrintPx(16)});
  QRLAbsName =
      &PrintBands().Label(head, "QRLAbsName", "", {125, 44, 65}, {.size = PrintPx(13), .fit_floor = kFitFloor});
  QRLAbsStrasse =
      &PrintBands().Label(head, "QRLAbsStrasse", "", {125, 49, 65}, {.size = PrintPx(13), .fit_floor = kFitFloor});
  QRLAbsPLZ = &PrintBands().Label(head, "QRLAbsPLZ", "", {125, 54, 14}, {.size = PrintPx(13)});
  QRLAbsOrt = &PrintBands().Label(head, "QRLAbsOrt", "", {140, 54, 50}, {.size = PrintPx(13), .fit_floor = kFitFloor});
  QRLEMail = &PrintBands().Label(head, "QRLEMail", "E-Mail:", {125, 60, 14}, {.size = PrintPx(13)});
  QRLAbsEMail =
      &PrintBands().Label(head, "QRLAbsEMail", "", {140, 60, 50}, {.size = PrintPx(13), .fit_floor = kFitFloor});
  QRLDatum = &PrintBands().Label(head, "QRLDatum", "", {125, 68, 65}, {.size = PrintPx(13)});
  QRLBetreff = &PrintBands().Label(head, "QRLBetreff", "", {10, 84, 180}, {.size = PrintPx(15), .bold = true});
  QRLAnrede = &PrintBands().Label(head, "QRLAnrede", "", {10, 95, 180}, {.size = PrintPx(15)});
  // Attached to the heading as its child, the first text follows it in every letter.
  rpt::TQRChildBand& first_text = QRPRAnzRasseFarbe.AddChildBand("ChildBandText1", head);
  first_text.SetHeightMm(10);
  QRRichText1 = &first_text.Add<rpt::TQRRichText>("QRRichText1");
  QRRichText1->SetBounds(PrintMm(10), PrintMm(0.5), PrintMm(175), PrintMm(9));
  // The block can be longer than the 9 mm reserved here, so the text may grow with its content.
  QRRichText1->SetAutoStretch(true);

  // Makes a group that prints nothing and only resets counters when its key changes. The helper is
  // used only in this constructor; the handler it installs copies the two pointers, which point to
  // members and so stay valid when the report runs later.
  const auto hidden_group = [&](const char* name, std::function<std::string()> key, int* counter,
                                int* inner) -> rpt::TQRGroup& {
    rpt::TQRGroup& group = QRPRAnzRasseFarbe.AddGroup(name);
    group.SetExpressionFunc(std::move(key));
    group.SetHeight(0);
    group.BeforePrint = [counter, inner](rpt::TQRCustomBand&, bool& print) {
      *counter = 0;
      if (inner) *inner = 0;
      print = false;
    };
    return group;
  };
  // Holds only the object pointer, so the handlers below can keep copies after the constructor has
  // returned.
  const auto field = [this](const char* name) { return SQLPRAnzRasseFarbe.FieldByName(name).AsString(); };
  // The separator keeps different pairs apart: group "1" with breed "23" gives "1|23", group "12"
  // with breed "3" gives "12|3", where plain joining would give "123" for both.
  rpt::TQRGroup& breed = hidden_group(
      "QRGroupRasse", [field] { return field("KEY2_GRUPPE") + "|" + field("KEY2_RASSE"); }, &breed_animals_,
      &colour_animals_);
  // Contains the whole breed key, so a change of breed starts a new colour count as well, even if
  // the colour is the same.
  rpt::TQRGroup& colour = hidden_group(
      "QRGroupFarbe", [field] { return field("KEY2_GRUPPE") + "|" + field("KEY2_RASSE") + "|" + field("KEY2_FARBE"); },
      &colour_animals_, nullptr);
  head.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // All three counters start again with each judge, also when he begins with the breed and
    // colour that ended the previous letter.
    judge_animals_ = breed_animals_ = colour_animals_ = 0;
    LetterHeadBeforePrint();
  };

  rpt::TQRBand& detail = QRPRAnzRasseFarbe.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeight(0);
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    ++judge_animals_;
    ++breed_animals_;
    ++colour_animals_;
    print = false;
  };
  // Gives the three footers the same columns: the count right-aligned between 10 and 25 mm, the
  // text from 30 mm on. The labels are returned through the reference parameters, because the
  // footers' handlers set their captions later.
  const auto count_line = [&](rpt::TQRBand& band, const char* count_name, const char* text_name, bool bold,
                              rpt::TQRLabel*& count, rpt::TQRLabel*& text) {
    band.SetHeightMm(5.5);
    count = &PrintBands().Label(band, count_name, "", {10, 0.5, 15}, {.size = PrintPx(15), .bold = bold});
    count->SetAlignment(rpt::taRightJustify);
    text = &PrintBands().Label(band, text_name, "", {30, 0.5, 155},
                               {.size = PrintPx(15), .bold = bold, .fit_floor = kBreedFloor});
  };
  rpt::TQRBand& colour_footer = QRPRAnzRasseFarbe.AddBand("QRBandFarbeFuss", rpt::rbGroupFooter);
  // Ties the footer to its group, so it prints when that group ends and not with the others.
  colour.SetFooterBand(&colour_footer);
  count_line(colour_footer, "QRLAnzFarbe", "QRLFarbe", false, colour_count_, colour_text_);
  colour_footer.BeforePrint = [this, field](rpt::TQRCustomBand&, bool&) {
    colour_count_->SetCaption(std::to_string(colour_animals_));
    colour_text_->SetCaption(field("RASSETEXT") + "  " + field("FARBETEXT"));
  };
  rpt::TQRBand& breed_footer = QRPRAnzRasseFarbe.AddBand("QRBandRasseFuss", rpt::rbGroupFooter);
  breed.SetFooterBand(&breed_footer);
  count_line(breed_footer, "QRLAnzRasse", "QRLRasse", true, breed_count_, breed_text_);
  breed_footer.BeforePrint = [this, field](rpt::TQRCustomBand&, bool&) {
    breed_count_->SetCaption(std::to_string(breed_animals_));
    breed_text_->SetCaption(field("RASSETEXT") + "  gesamt");
  };
  rpt::TQRBand& judge_footer = QRPRAnzRasseFarbe.AddBand("QRBandPRFuss", rpt::rbGroupFooter);
  head.SetFooterBand(&judge_footer);
  // A local is enough here, because this text is the same in every letter and is set once below.
  rpt::TQRLabel* judge_text = nullptr;
  count_line(judge_footer, "QRLAnzPR", "QRLPR", true, judge_count_, judge_text);
  judge_text->SetCaption("gesamter Bewertungsauftrag");
  judge_footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { judge_count_->SetCaption(std::to_string(judge_animals_)); };
  // The second text hangs on the judge's footer and the closing on the second text, so the order
  // is total, text, greeting and signature, however far the text stretches.
  rpt::TQRChildBand& second_text = QRPRAnzRasseFarbe.AddChildBand("ChildBandText2", judge_footer);
  second_text.SetHeightMm(10);
  QRRichText2 = &second_text.Add<rpt::TQRRichText>("QRRichText2");
  QRRichText2->SetBounds(PrintMm(10), PrintMm(2), PrintMm(175), PrintMm(8));
  QRRichText2->SetAutoStretch(true);
  rpt::TQRChildBand& closing = QRPRAnzRasseFarbe.AddChildBand("ChildBandGruss", second_text);
  closing.SetHeightMm(22);
  PrintBands().Label(closing, "QRLGruss", "Mit freundlichen Grüßen", {10, 2, 80}, {.size = PrintPx(15)});
  QRImageUnterschrift = &closing.Add<rpt::TQRImage>("QRImageUnterschrift");
  QRImageUnterschrift->SetBounds(PrintMm(10), PrintMm(8), PrintMm(42.6), PrintMm(13.0));
  QRImageUnterschrift->SetStretch(true);

  // This handler belongs to the whole report, the one on the judge's group to a single letter.
  QRPRAnzRasseFarbe.BeforePrint = [this](rpt::TQuickRep&, bool&) { ReportBeforePrint(); };
  if (!FPRAnzRasseFarbe) FPRAnzRasseFarbe = this;
}

TFPRAnzRasseFarbe::~TFPRAnzRasseFarbe() {
  // Only the instance that the shared pointer names may clear it.
  if (FPRAnzRasseFarbe == this) FPRAnzRasseFarbe = nullptr;
}

// Fills what is equal in all letters of a run. Pictures and text blocks are read from disk each
// time, so changed files take effect without rebuilding the report.
void TFPRAnzRasseFarbe::ReportBeforePrint() {
  QRLBetreff->SetCaption(settings_.subject);
  LoadOrEmpty(*QRImageUnterschrift, SignaturePath());
  LoadOrEmpty(*QRImageLogo, JudgeLetterLogoPath());
  LoadOrEmpty(*QRRichText1, JudgeLetterTextPath(1));
  LoadOrEmpty(*QRRichText2, JudgeLetterTextPath(2));
  // Without a stored contact an empty one is used, so the captions of an earlier run do not stay
  // on the letter.
  const TShowContact contact = TShowContactStore(executor_).Load().value_or(TShowContact{});
  QRMBriefkopf->SetLines(contact.letterhead);
  // A stored sender line has precedence. Otherwise it is put together from the contact, for
  // example "Karl Vogel, Amselweg 2, 12345 Vogelsang".
  QRLAbsender->SetCaption(!contact.sender.empty() ? contact.sender
                                                  : contact.first_name + " " + contact.surname + ", " + contact.street +
                                                        ", " + contact.postcode + " " + contact.town);
  QRLAbsName->SetCaption(contact.first_name + " " + contact.surname);
  QRLAbsStrasse->SetCaption(contact.street);
  QRLAbsPLZ->SetCaption(contact.postcode);
  QRLAbsOrt->SetCaption(contact.town);
  // Hides the fixed caption "E-Mail:" when there is no address to stand beside it.
  QRLEMail->SetEnabled(!contact.email.empty());
  QRLAbsEMail->SetCaption(contact.email);
  // Place and date form one line, so without a town the date is left out too.
  QRLDatum->SetCaption(contact.town.empty() ? std::string()
                                            : contact.town + ", " + rtl::FormatDateTime("dd.mm.yyyy", rtl::Date()));
}

// Fills address and salutation for the judge whose rows begin now. It uses lookups_ unchecked, so
// the report has to be started through Ausgeben.
void TFPRAnzRasseFarbe::LetterHeadBeforePrint() {
  // The judge's id from his own assignment rows, first by cage: every letter finds its address.
  const int id = lookups_->judge_ids.Of(SQLPRAnzRasseFarbe.FieldByName("PR_NAME").AsString());
  // A judge who is not found gives an empty record: the letter still prints, with nothing taken
  // over from the previous address.
  const TJudge judge = lookups_->judges.Find(id).value_or(TJudge{});
  QRLName->SetCaption(RecipientLine(judge));
  QRLStrasse->SetCaption(judge.street);
  QRLPLZ->SetCaption(judge.postcode);
  QRLOrt->SetCaption(judge.town);
  const auto country = lookups_->country->Query({{"paland", judge.country}});
  // Takes the name from the first row; a country key without a row prints an empty line.
  QRLLand->SetCaption(country.empty() ? std::string() : country.front()[0]);
  QRLAnrede->SetCaption(Salutation(judge, settings_.salutation));
}

// Returns false without printing when a text block is missing, otherwise what RunReport reports.
// The file check comes first, so a refused call changes neither the settings nor the lookups.
bool TFPRAnzRasseFarbe::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  if (!std::filesystem::exists(JudgeLetterTextPath(1)) || !std::filesystem::exists(JudgeLetterTextPath(2))) {
    ShowNR({"bitte die Textbausteine für die PR-Benachrichtigung erstellen"});
    return false;
  }
  settings_ = settings;
  // Has to happen before the run, because set_params passes name_from and name_to to the query as
  // they stand then.
  settings_.WidenEmptyRange();
  rpt::TReportCall call;
  call.report = &QRPRAnzRasseFarbe;
  call.query = &SQLPRAnzRasseFarbe;
  call.set_params = [this] {
    SQLPRAnzRasseFarbe.ParamByName("paprname_von").SetAsString(settings_.name_from);
    SQLPRAnzRasseFarbe.ParamByName("paprname_bis").SetAsString(settings_.name_to);
  };
  call.on_empty = [] { ui::ShowMessage("der ausgewählte Preisrichter wurde nicht verpflichtet, bitte Status prüfen"); };
  call.output = output;
  // Created before RunReport, since the first heading already needs it.
  lookups_ = std::make_unique<TLookups>(executor_);
  try {
    const bool shown = rpt::RunReport(call);
    lookups_.reset();
    return shown;
  } catch (...) {
    // Releases the lookups on failure as well, so no prepared statement outlives the run; the
    // error itself goes on to the caller.
    lookups_.reset();
    throw;
  }
}

// Puts a proposal into both editors and ties each one to its block number. Every way out of an
// editor or of the window leads to a save.
TFTBVpflPR::TFTBVpflPR() : ui::TForm("FTBVpflPR") {
  SetCaption("Textbausteine Verpflichtung der Preisrichter");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(620);
  for (ui::TRichEdit* editor : {&RichEdit1, &RichEdit2}) editor->SetHeight(200);
  // Remains in the editor as long as no file exists, because FormShow loads only files it finds.
  RichEdit1.SetText(
      "Wir danken Ihnen für Ihre freundliche Zusage, als Preisrichter bei der <Namen der Schau \n"
      "eintragen> \n"
      "weiterer Text ist möglich");
  RichEdit2.SetText(
      "Textbaustein nach Andruck der zugeteilten Rassen\n"
      "Bewertungsunterlagen werden am Richttag ab ??.?? Uhr ausgehändigt.\n"
      "Um den Katalogdruck gewährleisten zu können, bitten wir darum, die Unterlagen spätestens um \n"
      "15.00 Uhr abzugeben.");
  LHinweis.SetCaption("danach werden auf der Verpflichtung die bisher zugeteilten Rassen angedruckt");
  LHinweis.SetColor(ui::clYellow);
  BtnSchrift1.SetCaption("Schrift ändern");
  BtnSchrift2.SetCaption("Schrift ändern");
  BtnSpeichernEnde.SetCaption("Speichern und Ende");
  OnShow = [this](ui::TObject&) { FormShow(); };
  // Leaving an editor saves it; a block that cannot be written is said and keeps the focus, its
  // text in the editor (a click that left it goes no further).
  const auto on_exit = [this](ui::TRichEdit& editor, int block) {
    // The editor is captured by reference, which holds because both editors are members and live
    // as long as their handlers.
    editor.OnExit = [this, &editor, block](ui::TObject&) {
      if (!Speichern(editor, block)) editor.SetFocus();
    };
  };
  on_exit(RichEdit1, 1);
  on_exit(RichEdit2, 2);
  BtnSchrift1.OnClick = [this](ui::TObject&) { ChangeFont(RichEdit1, 1); };
  BtnSchrift2.OnClick = [this](ui::TObject&) { ChangeFont(RichEdit2, 2); };
  BtnSpeichernEnde.OnClick = [this](ui::TObject&) { BtnSpeichernEndeClick(); };
  // However the window is closed, both blocks are saved first; one that cannot be written keeps
  // the window open with its text.
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { can_close = SpeichernBeide(); };
  if (!FTBVpflPR) FTBVpflPR = this;
}

TFTBVpflPR::~TFTBVpflPR() {
  if (FTBVpflPR == this) FTBVpflPR = nullptr;
}

// Loads each block on its own, so an unreadable first file is reported and the second is still
// loaded.
void TFTBVpflPR::FormShow() {
  for (int block : {1, 2}) {
    ui::TRichEdit& editor = block == 1 ? RichEdit1 : RichEdit2;
    try {
      if (std::filesystem::exists(JudgeLetterTextPath(block))) editor.LoadFromFile(JudgeLetterTextPath(block));
    } catch (const std::exception& e) {
      ShowLines({"der Textbaustein konnte nicht gelesen werden:", ErrorText(e)});
    }
  }
}

namespace {

// Writes the editor into its block's file; the error's text, empty when it was written.
std::string WriteBlock(ui::TRichEdit& editor, int block) {
  // Returns the error instead of showing it, so one caller can report it at once and the other can
  // collect both. The folder is created first, since saving needs it.
  try {
    std::filesystem::create_directories(std::filesystem::path(JudgeLetterTextPath(block)).parent_path());
    editor.SaveToFile(JudgeLetterTextPath(block));
    return {};
  } catch (const std::exception& e) {
    return ErrorText(e);
  }
}

constexpr char kNotSaved[] = "der Textbaustein wurde nicht gespeichert:";

}  // namespace

// Saves one block and reports a failure itself; the result lets the exit handler put the focus
// back.
bool TFTBVpflPR::Speichern(ui::TRichEdit& editor, int block) {
  const std::string error = WriteBlock(editor, block);
  if (!error.empty()) ShowLines({kNotSaved, error});
  return error.empty();
}

// Tries both blocks even if the first fails, so a good second text is still written. One failure
// gives a message of two lines, two failures one of three, and false keeps the window open.
bool TFTBVpflPR::SpeichernBeide() {
  std::vector<std::string> lines;
  for (int block : {1, 2})
    if (const std::string error = WriteBlock(block == 1 ? RichEdit1 : RichEdit2, block); !error.empty())
      lines.push_back(error);
  if (lines.empty()) return true;
  // The heading goes in front only now, because an empty list up to here means that everything was
  // written.
  lines.insert(lines.begin(), kNotSaved);
  ShowLines(lines);
  return false;
}

// Changes the font of the selection only, and saves the block even when the dialog was cancelled.
void TFTBVpflPR::ChangeFont(ui::TRichEdit& editor, int block) {
  FontDialog1.Font = editor.SelAttributes();
  if (FontDialog1.Execute()) editor.SetSelAttributes(FontDialog1.Font);
  Speichern(editor, block);
}

// Saving is left to OnCloseQuery, which Close triggers and which can still refuse.
void TFTBVpflPR::BtnSpeichernEndeClick() { Close(); }

}  // namespace kw
