/*
 * Builds the letter's bands and controls once, in the constructor, and fills them anew for each
 * run from the database, a text file and a picture file. Ausgeben chooses the query by FArt, binds
 * the judge's key and hands both to rpt::RunReport. During that run one BeforePrint handler fills
 * in what belongs to the show, the other what belongs to the judge. FBetreff, FAnrede and FArt are
 * read by these handlers, so they have to be set before Ausgeben and left alone until it returns.
 */
#include "app/judges/commitment_letter.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/judges/judge_keys.h"
#include "app/judges/letter_emblem.h"
#include "app/judges/show_contact.h"
#include "platform/report/band_writer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Converts millimetres to units of 96 per inch: 25.4 mm gives 96, the right margin at 190 mm about
// 718.
constexpr double Mm(double mm) { return mm * 96.0 / 25.4; }

// Positions in millimetres; a text line 0.45 mm per point high.
const rpt::TBandWriter kLetterBands({.length = Mm, .line_height = [](double points) { return Mm(points * 0.45); }});
// The contact column ends at the right margin (190 mm); its values stand clear of "E-Mail:".
constexpr double kContactWidth = 190 - 120.7, kValueLeft = 134.0;
// Names, streets, places and addresses as long as their columns print smaller, down to this size.
constexpr double kFitFloor = 6;

}  // namespace

// The title brings its own blank, so a judge without one gets no leading space: "Dr. Vera Vogel"
// or "Vera Vogel".
std::string JudgeAddressName(const TJudge& judge) {
  return (judge.title.empty() ? "" : judge.title + " ") + judge.first_name + " " + judge.surname;
}

// kFormal leaves the switch for the code below it, which needs the title. Only the exact value
// "Frau" selects the female form; any other value, an empty one included, gives "Sehr geehrter
// Herr". A Frau Vogel with the title "Dr." becomes "Sehr geehrte Frau Dr. Vogel,".
std::string Salutation(const TJudge& judge, TSalutationKind kind) {
  switch (kind) {
    case TSalutationKind::kHallo: return "Hallo " + judge.first_name + ",";
    case TSalutationKind::kNone: return {};
    case TSalutationKind::kFormal: break;
  }
  const std::string title = judge.title.empty() ? "" : judge.title + " ";
  if (judge.salutation == "Frau") return "Sehr geehrte Frau " + title + judge.surname + ",";
  return "Sehr geehrter Herr " + title + judge.surname + ",";
}

// The control pointers have no initial value in the class, so each control that a handler fills
// must be created here.
TFQR_Vvpfl::TFQR_Vvpfl(TSqlExecutor& executor) : executor_(executor) {
  SQLPVV_L.SetDatabaseName(kAliasShow);
  // Both statements call their parameter :paid, which lets Ausgeben bind either query with the
  // same line.
  SQLPVV_L.SetSQL("select * from PRVORVERPFLICHTET where PVV_ID = :paid");
  SQLPRO_L.SetDatabaseName(kAliasShow);
  SQLPRO_L.SetSQL("select * from PROHNEAUFTRAG where PRO_PRID = :paid");
  QRVvpfl.Page().SetPaperSize(rpt::psA4);
  QRVvpfl.Page().SetOrientation(rpt::poPortrait);

  rpt::TQRBand& title = QRVvpfl.AddBand("QRBand1", rpt::rbTitle);
  // The lowest label, the salutation at 101.6 mm, is 12 points or 5.4 mm high and ends at 107.0,
  // inside the band. Moving it down by more than 3 mm needs a higher band.
  title.SetHeightMm(110);
  QRImage1 = &title.Add<rpt::TQRImage>("QRImage1");
  QRImage1->SetBounds(Mm(4.2), Mm(1.1), Mm(27.8), Mm(27.8));
  QRImage1->SetStretch(true);
  QRImage1->SetPicture(LetterEmblem());
  QRMBriefkopf = &title.Add<rpt::TQRMemo>("QRMBriefkopf");
  QRMBriefkopf->SetBounds(Mm(36.0), Mm(4.8), Mm(124.9), Mm(14));
  QRMBriefkopf->SetAlignment(rpt::taCenter);
  QRMBriefkopf->Font().size = 12;
  QRMBriefkopf->SetWordWrap(false);
  QRMBriefkopf->SetFitFloor(kLetterheadFloor);
  // The numbers in braces are left, top and width in millimetres; the height follows from the font
  // size. At 11 points a line is 4.95 mm high, so the name at 48.7 ends at 53.65, above the street
  // at 55.0.
  QRLAbsender = &kLetterBands.Label(title, "QRLAbsender", "", {14.6, 38.1, 95}, {.size = 9});
  QRLName = &kLetterBands.Label(title, "QRLName", "", {14.8, 48.7, 95}, {.size = 11, .fit_floor = kFitFloor});
  QRLStrasse = &kLetterBands.Label(title, "QRLStrasse", "", {14.8, 55.0, 95}, {.size = 11, .fit_floor = kFitFloor});
  // The postcode column ends at 28.8 mm, just before the town at 29.1. The country name starts at
  // the same left edge as the town.
  QRLPLZ = &kLetterBands.Label(title, "QRLPLZ", "", {14.8, 61.4, 14}, {.size = 11});
  QRLOrt = &kLetterBands.Label(title, "QRLOrt", "", {29.1, 61.4, 80}, {.size = 11, .fit_floor = kFitFloor});
  QRLLandname = &kLetterBands.Label(title, "QRLLandname", "", {29.1, 67.7, 80}, {.size = 11});
  kLetterBands.Label(title, "QRLAnsprechpartner", "Ansprechpartner:", {120.7, 46.0, kContactWidth}, {.size = 10});
  QRLAbsName =
      &kLetterBands.Label(title, "QRLAbsName", "", {120.7, 50.8, kContactWidth}, {.size = 10, .fit_floor = kFitFloor});
  QRLAbsStrasse =
      &kLetterBands.Label(title, "QRLAbsStrasse", "", {120.7, 55.0, kContactWidth}, {.size = 10, .fit_floor = kFitFloor});
  QRLAbsPLZ = &kLetterBands.Label(title, "QRLAbsPLZ", "", {120.7, 59.3, 13}, {.size = 10});
  QRLAbsOrt = &kLetterBands.Label(title, "QRLAbsOrt", "", {133.9, 59.3, 190 - 133.9}, {.size = 10, .fit_floor = kFitFloor});
  kLetterBands.Label(title, "QRLTel", "Tel.:", {120.7, 65.6, kValueLeft - 120.7}, {.size = 10});
  QRLAbsTelefon = &kLetterBands.Label(title, "QRLAbsTelefon", "", {kValueLeft, 65.6, 190 - kValueLeft},
                                {.size = 10, .fit_floor = kFitFloor});
  kLetterBands.Label(title, "QRLEMail", "E-Mail:", {120.7, 69.9, kValueLeft - 120.7}, {.size = 10});
  QRLAbsEMail = &kLetterBands.Label(title, "QRLAbsEMail", "", {kValueLeft, 69.9, 190 - kValueLeft},
                              {.size = 10, .fit_floor = kFitFloor});
  // This caption's pointer is kept, unlike those of "Tel.:" and "E-Mail:", because it is switched
  // off when there is no fax number.
  QRLFax = &kLetterBands.Label(title, "QRLFax", "Fax:", {120.7, 76.2, kValueLeft - 120.7}, {.size = 10});
  QRLAbsFax =
      &kLetterBands.Label(title, "QRLAbsFax", "", {kValueLeft, 76.2, 190 - kValueLeft}, {.size = 10, .fit_floor = kFitFloor});
  QRLAbsDatum = &kLetterBands.Label(title, "QRLAbsDatum", "", {120.7, 82.6, kContactWidth}, {.size = 10});
  QRLBetreff = &kLetterBands.Label(title, "QRLBetreff", "", {14.8, 93.1, 170}, {.size = 10, .bold = true});
  QRLAnrede = &kLetterBands.Label(title, "QRLAnrede", "", {14.8, 101.6, 170}, {.size = 12});

  rpt::TQRBand& detail = QRVvpfl.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeightMm(12.7);
  QRRichText1 = &detail.Add<rpt::TQRRichText>("QRRichText1");
  QRRichText1->SetBounds(Mm(14.8), Mm(1.6), Mm(165.4), Mm(10));
  // As a child of the detail band, the closing and the signature print after the letter text.
  rpt::TQRChildBand& child = QRVvpfl.AddChildBand("ChildBand1", detail);
  child.SetHeightMm(19.6);
  kLetterBands.Label(child, "QRLGruss", "Mit freundlichen Grüßen", {14.8, 0.5, 75}, {.size = 10});
  QRImageUnterschrift = &child.Add<rpt::TQRImage>("QRImageUnterschrift");
  QRImageUnterschrift->SetBounds(Mm(14.8), Mm(4.8), Mm(42.6), Mm(13.0));
  QRImageUnterschrift->SetStretch(true);

  // Both handlers capture this, so the object must stay at its address; the deleted copy
  // operations see to that.
  QRVvpfl.BeforePrint = [this](rpt::TQuickRep&, bool&) { QRVvpflBeforePrint(); };
  title.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { QRBand1BeforePrint(); };
  // The first instance registers itself; one built while another is registered leaves the pointer
  // as it is.
  if (!FQR_Vvpfl) FQR_Vvpfl = this;
}

TFQR_Vvpfl::~TFQR_Vvpfl() {
  // Only the registered instance clears the pointer, so the end of a second one does not
  // unregister the first.
  if (FQR_Vvpfl == this) FQR_Vvpfl = nullptr;
}

void TFQR_Vvpfl::QRVvpflBeforePrint() {
  const std::string date = rtl::FormatDateTime("dd.mm.yyyy", rtl::Date());
  QRLBetreff->SetCaption(FBetreff);
  // A missing or unreadable signature leaves the picture empty.
  QRImageUnterschrift->Clear();
  // The controls outlive a single run, so without the Clear above a failed load could leave the
  // previous run's picture in place. Only rtl::Exception is swallowed here.
  try {
    QRImageUnterschrift->LoadFromFile(SignaturePath());
  } catch (const rtl::Exception&) {
  }
  // With no contact stored, a default one is used and the letter still runs.
  const TShowContact contact = TShowContactStore(executor_).Load().value_or(TShowContact{});
  QRMBriefkopf->SetLines(contact.letterhead);
  QRLAbsender->SetCaption(contact.sender);
  QRLAbsName->SetCaption(contact.first_name + " " + contact.surname);
  QRLAbsStrasse->SetCaption(contact.street);
  QRLAbsPLZ->SetCaption(contact.postcode);
  QRLAbsOrt->SetCaption(contact.town);
  QRLAbsTelefon->SetCaption(contact.telephone);
  QRLAbsEMail->SetCaption(contact.email);
  QRLAbsFax->SetCaption(contact.fax);
  // The number's own label needs no switch, since its caption is then empty.
  QRLFax->SetEnabled(!contact.fax.empty());
  QRLAbsDatum->SetCaption(contact.town + ", " + date);
}

// Takes the judge's number from the commitment row the report is running on, then looks up the
// address in the register.
void TFQR_Vvpfl::QRBand1BeforePrint() {
  // FArt must still have the value by which Ausgeben chose the query. The number comes from
  // PVV_PRID because PVV_ID holds the key as text, such as "0000042".
  const int judge_id = FArt == TCommitmentKind::kPre ? SQLPVV_L.FieldByName("PVV_PRID").AsInteger()
                                                     : SQLPRO_L.FieldByName("PRO_PRID").AsInteger();
  const TJudge judge = TJudgeRegister(executor_).Find(judge_id).value_or(TJudge{});
  QRLName->SetCaption(JudgeAddressName(judge));
  QRLStrasse->SetCaption(judge.street);
  QRLPLZ->SetCaption(judge.postcode);
  QRLOrt->SetCaption(judge.town);
  // The judge record holds only the country's code; a code without a match in LAND gives an empty
  // line.
  const auto country =
      executor_.Query(kAliasAddresses, "select LAN_NAME from LAND where LAN_KUERZEL = :paland", {{"paland", judge.country}});
  QRLLandname->SetCaption(country.empty() ? std::string() : country.front()[0]);
  QRLAnrede->SetCaption(Salutation(judge, FAnrede));
  // Cleared first for the same reason as the signature: if the file can't be loaded, no text from
  // an earlier run remains.
  QRRichText1->Clear();
  try {
    QRRichText1->LoadFromFile(CommitmentLetterPath());
  } catch (const rtl::Exception&) {
  }
}

// Judge 0 stands for no judge and ends the call without a message.
bool TFQR_Vvpfl::Ausgeben(int judge, rpt::TReportOutput output) {
  if (judge == 0) return false;
  const bool pre = FArt == TCommitmentKind::kPre;
  krb::TKRBQuery& query = pre ? SQLPVV_L : SQLPRO_L;
  rpt::TReportCall call;
  call.report = &QRVvpfl;
  call.query = &query;
  // The lambda refers to local variables, so it is valid only until this method returns. For judge
  // 42 it binds "0000042" for a pre-commitment and "42" otherwise.
  call.set_params = [&] { query.ParamByName("paid").SetAsString(pre ? PreCommitmentId(judge) : std::to_string(judge)); };
  call.on_empty = [pre] {
    ui::ShowMessage(pre ? "keine Daten für den Druck der Vorverpflichtung gefunden"
                        : "keine Daten für den Druck der Verpflichtung gefunden");
  };
  call.output = output;
  const bool shown = rpt::RunReport(call);
  // Both queries are closed whichever one ran, so neither keeps a row from this judge when the
  // next letter is started.
  SQLPVV_L.Close();
  SQLPRO_L.Close();
  return shown;
}

}  // namespace kw
