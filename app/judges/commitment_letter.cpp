#include "app/judges/commitment_letter.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/judges/judge_keys.h"
#include "app/judges/letter_emblem.h"
#include "app/judges/show_contact.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

constexpr double Mm(double mm) { return mm * 96.0 / 25.4; }

rpt::TQRLabel* Label(rpt::TQRCustomBand& band, const std::string& name, double left, double top, int size,
                     const std::string& caption = {}, double width = 75) {
  rpt::TQRLabel& label = band.Add<rpt::TQRLabel>(name);
  label.SetCaption(caption);
  label.Font().size = size;
  label.SetBounds(Mm(left), Mm(top), Mm(width), Mm(size * 0.45));
  return &label;
}

}  // namespace

std::string JudgeAddressName(const TJudge& judge) {
  return (judge.title.empty() ? "" : judge.title + " ") + judge.first_name + " " + judge.surname;
}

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

TFQR_Vvpfl::TFQR_Vvpfl(TSqlExecutor& executor) : executor_(executor) {
  SQLPVV_L.SetDatabaseName(kAliasShow);
  SQLPVV_L.SetSQL("select * from PRVORVERPFLICHTET where PVV_ID = :paid");
  SQLPRO_L.SetDatabaseName(kAliasShow);
  SQLPRO_L.SetSQL("select * from PROHNEAUFTRAG where PRO_PRID = :paid");
  QRVvpfl.Page().SetPaperSize(rpt::psA4);
  QRVvpfl.Page().SetOrientation(rpt::poPortrait);

  rpt::TQRBand& title = QRVvpfl.AddBand("QRBand1", rpt::rbTitle);
  title.SetHeightMm(110);
  QRImage1 = &title.Add<rpt::TQRImage>("QRImage1");
  QRImage1->SetBounds(Mm(4.2), Mm(1.1), Mm(27.8), Mm(27.8));
  QRImage1->SetStretch(true);
  QRImage1->SetPicture(LetterEmblem());
  QRMBriefkopf = &title.Add<rpt::TQRMemo>("QRMBriefkopf");
  QRMBriefkopf->SetBounds(Mm(36.0), Mm(4.8), Mm(124.9), Mm(14));
  QRMBriefkopf->SetAlignment(rpt::taCenter);
  QRMBriefkopf->Font().size = 12;
  QRLAbsender = Label(title, "QRLAbsender", 14.6, 38.1, 9, {}, 95);
  QRLName = Label(title, "QRLName", 14.8, 48.7, 11, {}, 95);
  QRLStrasse = Label(title, "QRLStrasse", 14.8, 55.0, 11, {}, 95);
  QRLPLZ = Label(title, "QRLPLZ", 14.8, 61.4, 11, {}, 14);
  QRLOrt = Label(title, "QRLOrt", 29.1, 61.4, 11, {}, 80);
  QRLLandname = Label(title, "QRLLandname", 29.1, 67.7, 11, {}, 80);
  Label(title, "QRLAnsprechpartner", 120.7, 46.0, 10, "Ansprechpartner:");
  QRLAbsName = Label(title, "QRLAbsName", 120.7, 50.8, 10);
  QRLAbsStrasse = Label(title, "QRLAbsStrasse", 120.7, 55.0, 10);
  QRLAbsPLZ = Label(title, "QRLAbsPLZ", 120.7, 59.3, 10, {}, 13);
  QRLAbsOrt = Label(title, "QRLAbsOrt", 133.9, 59.3, 10, {}, 60);
  Label(title, "QRLTel", 120.7, 65.6, 10, "Tel.:", 11);
  QRLAbsTelefon = Label(title, "QRLAbsTelefon", 132.3, 65.6, 10, {}, 60);
  Label(title, "QRLEMail", 120.7, 69.9, 10, "E-Mail:", 11);
  QRLAbsEMail = Label(title, "QRLAbsEMail", 132.3, 69.9, 10, {}, 60);
  QRLFax = Label(title, "QRLFax", 120.7, 76.2, 10, "Fax:", 11);
  QRLAbsFax = Label(title, "QRLAbsFax", 132.3, 76.2, 10, {}, 60);
  QRLAbsDatum = Label(title, "QRLAbsDatum", 120.7, 82.6, 10);
  QRLBetreff = Label(title, "QRLBetreff", 14.8, 93.1, 10, {}, 170);
  QRLBetreff->Font().bold = true;
  QRLAnrede = Label(title, "QRLAnrede", 14.8, 101.6, 12, {}, 170);

  rpt::TQRBand& detail = QRVvpfl.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeightMm(12.7);
  QRRichText1 = &detail.Add<rpt::TQRRichText>("QRRichText1");
  QRRichText1->SetBounds(Mm(14.8), Mm(1.6), Mm(165.4), Mm(10));
  rpt::TQRChildBand& child = QRVvpfl.AddChildBand("ChildBand1", detail);
  child.SetHeightMm(19.6);
  Label(child, "QRLGruss", 14.8, 0.5, 10, "Mit freundlichen Grüßen");
  QRImageUnterschrift = &child.Add<rpt::TQRImage>("QRImageUnterschrift");
  QRImageUnterschrift->SetBounds(Mm(14.8), Mm(4.8), Mm(42.6), Mm(13.0));
  QRImageUnterschrift->SetStretch(true);

  QRVvpfl.BeforePrint = [this](rpt::TQuickRep&, bool&) { QRVvpflBeforePrint(); };
  title.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { QRBand1BeforePrint(); };
  if (!FQR_Vvpfl) FQR_Vvpfl = this;
}

TFQR_Vvpfl::~TFQR_Vvpfl() {
  if (FQR_Vvpfl == this) FQR_Vvpfl = nullptr;
}

void TFQR_Vvpfl::QRVvpflBeforePrint() {
  const std::string date = rtl::FormatDateTime("dd.mm.yyyy", rtl::Date());
  QRLBetreff->SetCaption(FBetreff);
  // A missing or unreadable signature leaves the picture empty.
  QRImageUnterschrift->Clear();
  try {
    QRImageUnterschrift->LoadFromFile(SignaturePath());
  } catch (const rtl::Exception&) {
  }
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
  QRLFax->SetEnabled(!contact.fax.empty());
  QRLAbsDatum->SetCaption(contact.town + ", " + date);
}

void TFQR_Vvpfl::QRBand1BeforePrint() {
  const int judge_id = FArt == TCommitmentKind::kPre ? SQLPVV_L.FieldByName("PVV_PRID").AsInteger()
                                                     : SQLPRO_L.FieldByName("PRO_PRID").AsInteger();
  const TJudge judge = TJudgeRegister(executor_).Find(judge_id).value_or(TJudge{});
  QRLName->SetCaption(JudgeAddressName(judge));
  QRLStrasse->SetCaption(judge.street);
  QRLPLZ->SetCaption(judge.postcode);
  QRLOrt->SetCaption(judge.town);
  const auto country =
      executor_.Query(kAliasAddresses, "select LAN_NAME from LAND where LAN_KUERZEL = :paland", {{"paland", judge.country}});
  QRLLandname->SetCaption(country.empty() ? std::string() : country.front()[0]);
  QRLAnrede->SetCaption(Salutation(judge, FAnrede));
  QRRichText1->Clear();
  try {
    QRRichText1->LoadFromFile(CommitmentLetterPath());
  } catch (const rtl::Exception&) {
  }
}

bool TFQR_Vvpfl::Ausgeben(int judge, rpt::TReportOutput output) {
  if (judge == 0) return false;
  const bool pre = FArt == TCommitmentKind::kPre;
  krb::TKRBQuery& query = pre ? SQLPVV_L : SQLPRO_L;
  rpt::TReportCall call;
  call.report = &QRVvpfl;
  call.query = &query;
  call.set_params = [&] { query.ParamByName("paid").SetAsString(pre ? PreCommitmentId(judge) : std::to_string(judge)); };
  call.on_empty = [pre] {
    ui::ShowMessage(pre ? "keine Daten für den Druck der Vorverpflichtung gefunden"
                        : "keine Daten für den Druck der Verpflichtung gefunden");
  };
  call.output = output;
  const bool shown = rpt::RunReport(call);
  SQLPVV_L.Close();
  SQLPRO_L.Close();
  return shown;
}

}  // namespace kw
