/*
 * Lays out the serial letter and a plain document report, and previews them. The constructor sets
 * the queries and builds the bands once; Vorschau then picks the query that drives the run, loads
 * the recipients and starts it. During the run the report's BeforePrint fills what is the same on
 * every letter from the public fields, and the detail band's events fill in each address by
 * position. The fields must therefore be set before Vorschau, and each query must keep the filter
 * and order of TSerialLetterStore::Recipients, or addresses land on the wrong rows.
 */
#include "app/papers/serial_letter_report.h"

#include "app/core/aliases.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/report/units.h"
#include "platform/rtl/exceptions.h"

namespace kw {

namespace {
double Mm(double mm) { return rpt::MmToUnits(mm); }

// The letter's texts stand in millimetres, each line 1.3 times its size high.
const rpt::TBandWriter kSerialBands({.length = Mm, .line_height = [](double points) {
                                 return rpt::PointsToUnits(points) * 1.3;
                               }});

}  // namespace

TFQR_Serienbrief::TFQR_Serienbrief(TSqlExecutor& executor) : store_(executor) {
  // These queries only set how many letters are printed. The printed values come from recipients_,
  // so a change to a where or order by clause here needs the same change in the store.
  SQLAUK_L.SetDatabaseName(kAliasShow);
  SQLAUK_L.SetSQL("select AUSNR from AUSKOPF where AUSNR >= :paausnr_von and AUSNR <= :paausnr_bis order by AUSNR");
  SQLPRR_L.SetDatabaseName(kAliasJudges);
  SQLPRR_L.SetSQL("select PRR_ID from PREISRICHTER where PRR_ID = :paid");
  SQLPVV_L.SetDatabaseName(kAliasShow);
  SQLPVV_L.SetSQL("select PVV_PRID from PRVORVERPFLICHTET where PVV_STATUS <> '' order by PVV_NAME");
  SQLPRO_L.SetDatabaseName(kAliasShow);
  SQLPRO_L.SetSQL("select PRO_PRID from PROHNEAUFTRAG order by PRO_NAME");
  QRSerienbrief.Page().SetPaperSize(rpt::psA4);
  QRSerienbrief.Page().SetOrientation(rpt::poPortrait);
  QRSerienbrief.Page().top_margin_mm = 10;
  QRSerienbrief.Page().bottom_margin_mm = 20;
  BuildBands();
  QRDokument.Page().SetPaperSize(rpt::psA4);
  QRDokument.Page().SetOrientation(rpt::poPortrait);
  rpt::TQRBand& page = QRDokument.AddBand("QRBdDokument", rpt::rbDetail);
  page.SetHeightMm(10);
  document_ = &page.Add<rpt::TQRRichText>("QRRichTextDokument");
  document_->SetBounds(Mm(5), 0, Mm(180), Mm(8));
  document_->SetAutoStretch(true);
  // The first instance registers itself, and a later one does not displace it.
  if (!FQR_Serienbrief) FQR_Serienbrief = this;
}

TFQR_Serienbrief::~TFQR_Serienbrief() {
  // Only the registered instance clears the pointer, so destroying a second one leaves the first
  // reachable.
  if (FQR_Serienbrief == this) FQR_Serienbrief = nullptr;
}

void TFQR_Serienbrief::BuildBands() {
  rpt::TQRBand& detail = QRSerienbrief.AddBand("QRBdEmpfaenger", rpt::rbDetail);
  detail.SetHeightMm(104.5);
  detail.SetForceNewPage(true);
  rpt::TQRRichText& head = detail.Add<rpt::TQRRichText>("QRRichTextKopf");
  head.SetBounds(Mm(14.8), Mm(3.2), Mm(166.7), Mm(31.0));
  rpt::TQRImage& picture = detail.Add<rpt::TQRImage>("QRImageBild");
  picture.SetBounds(Mm(154.5), Mm(4.2), Mm(27.8), Mm(25.7));
  picture.SetStretch(true);
  // The left column ends at 14.8 + 95 = 109.8 mm, 10.9 mm short of the contact block at 120.7 mm.
  // A wider label would use up that gap.
  rpt::TQRLabel& sender = kSerialBands.Label(detail, "QRLAbsender", "", {14.8, 39.4, 95}, {.size = 8});
  rpt::TQRLabel& show = kSerialBands.Label(detail, "QRLAusstellung", "", {14.8, 43.7, 95}, {.size = 8});
  show.Font().bold = true;
  // The sender, the show and the recipient's lines keep left of the contact block: a long one
  // prints smaller.
  sender.SetFitFloor(6);
  show.SetFitFloor(6);
  kSerialBands.Label(detail, "QRLKontakt", "Kontaktdaten:", {120.7, 46.0, 60}, {.size = 10});
  rpt::TQRLabel& contact_name =
      kSerialBands.Label(detail, "QRLAbsName", "", {120.7, 50.8, 60}, {.size = 10});
  name_ = &kSerialBands.Label(detail, "QRLName", "", {14.8, 49.7, 95}, {.size = 12});
  street_ = &kSerialBands.Label(detail, "QRLStrasse", "", {14.8, 55.0, 95}, {.size = 12});
  name_->SetFitFloor(7);
  street_->SetFitFloor(7);
  rpt::TQRLabel& contact_street =
      kSerialBands.Label(detail, "QRLAbsStrasse", "", {120.7, 55.0, 60}, {.size = 10});
  rpt::TQRLabel& contact_postcode =
      kSerialBands.Label(detail, "QRLAbsPLZ", "", {120.7, 59.3, 13}, {.size = 10});
  rpt::TQRLabel& contact_town =
      kSerialBands.Label(detail, "QRLAbsOrt", "", {133.9, 59.3, 50}, {.size = 10});
  town_ = &kSerialBands.Label(detail, "QRLOrt", "", {14.8, 60.3, 95}, {.size = 12});
  town_->SetFitFloor(7);
  country_ = &kSerialBands.Label(detail, "QRLLand", "", {27.5, 65.6, 80}, {.size = 12});
  kSerialBands.Label(detail, "QRLEMail", "E-Mail:", {120.7, 65.6, 11}, {.size = 10});
  rpt::TQRLabel& contact_email =
      kSerialBands.Label(detail, "QRLAbsEMail", "", {132.3, 65.6, 60}, {.size = 10});
  // Place and date end at the printable area's edge (69.3 of the 70 mm would cross it).
  rpt::TQRLabel& place = kSerialBands.Label(detail, "QRLOrtDatum", "", {120.7, 75.1, 69.3}, {.size = 12});
  place.SetFitFloor(7);
  subject_ = &kSerialBands.Label(detail, "QRLBetreff", "", {14.8, 83.6, 170}, {.size = 12});
  subject_->SetFitFloor(8);
  kSerialBands.Label(detail, "QRLStrich", "-", {2.1, 92.1, 5}, {.size = 10});
  salutation_ = &kSerialBands.Label(detail, "QRLAnrede", "", {14.8, 96.3, 170}, {.size = 12});

  // The letter body has a band of its own below the detail band, so a long text lengthens this
  // band and leaves the positions of the address part alone.
  rpt::TQRChildBand& child = QRSerienbrief.AddChildBand("ChildBand1", detail);
  child.SetHeightMm(10);
  rpt::TQRRichText& body = child.Add<rpt::TQRRichText>("QRRichTextBrief");
  body.SetBounds(Mm(14.8), Mm(2.1), Mm(166.7), Mm(6));
  body.SetAutoStretch(true);

  // The handler keeps references to controls that belong to the report's bands, and a pointer to
  // this object. It relies on both staying in place as long as the report can run, which fits the
  // deleted copy operations.
  QRSerienbrief.BeforePrint = [=, this, &head, &picture, &sender, &show, &contact_name, &contact_street,
                               &contact_postcode, &contact_town, &contact_email, &place, &body](rpt::TQuickRep&, bool&) {
    // Without this reset a second preview would start behind the last recipient and print blank
    // addresses.
    current_ = 0;
    contact_ = store_.Contact();
    head.SetDocument(FBriefkopf);
    body.SetDocument(FBrief);
    // Clearing first keeps the picture of an earlier run from staying when FBild is empty or
    // cannot be read.
    picture.Clear();
    if (!FBild.empty()) {
      try {
        picture.LoadFromFile(FBild);
      } catch (const rtl::Exception&) {
        // A picture that cannot be read leaves the frame empty.
      }
    }
    sender.SetCaption(FAbsender);
    show.SetCaption(FAusstellung);
    contact_name.SetCaption(contact_.name);
    contact_street.SetCaption(contact_.street);
    contact_postcode.SetCaption(contact_.postcode);
    contact_town.SetCaption(contact_.town);
    contact_email.SetCaption(contact_.email);
    place.SetCaption(FOrt + " " + FDatum);
    // The chosen font replaces the one set in BuildBands, size included. Place and date share one
    // label and so one font.
    place.Font() = FOrtFont;
    subject_->SetCaption(FBetreff);
    subject_->Font() = FBetreffFont;
    salutation_->Font() = FAnredeFont;
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // If the query delivers more rows than there are recipients, the surplus letters get blank
    // addresses instead of a read past the end of the vector.
    const TLetterRecipient recipient = current_ < recipients_.size() ? recipients_[current_] : TLetterRecipient{};
    name_->SetCaption(recipient.name + " " + recipient.first_name);
    street_->SetCaption(recipient.street);
    town_->SetCaption(recipient.postcode + " " + recipient.town);
    country_->SetCaption(recipient.country);
    // Built anew for each letter because the surname, and perhaps the first name, changes with the
    // recipient.
    salutation_->SetCaption(Salutation(FAnrede, recipient));
  };
  // Advancing after the print keeps the index on the current recipient while BeforePrint fills the
  // labels.
  detail.AfterPrint = [this](rpt::TQRCustomBand&, bool) { ++current_; };
}

void TFQR_Serienbrief::DokumentVorschau(const rpt::TRichDocument& document) {
  rpt::TReportHost* host = rpt::ReportHost();
  // This preview goes straight to the host and not through RunReport, so a missing host is checked
  // here, before the document is touched.
  if (host == nullptr) throw rtl::Exception("Keine Druckausgabe eingerichtet");
  document_->SetDocument(document);
  QRDokument.SetDataSet(nullptr);
  host->Preview(QRDokument);
}

// Returns what RunReport returns. For kNone it returns false at once, without calling on_empty and
// without touching the recipients of the last run.
bool TFQR_Serienbrief::Vorschau(TLetterSource source, int number,
                                const std::function<void(const std::string&)>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRSerienbrief;
  std::string empty;
  switch (source) {
    case TLetterSource::kExhibitors:
      call.query = &SQLAUK_L;
      call.set_params = [&] {
        SQLAUK_L.ParamByName("paausnr_von").SetAsInteger(number);
        // With number 0 the limits become 0 and 9999, with 17 they become 17 and 17, just as in
        // the store's exhibitor query.
        SQLAUK_L.ParamByName("paausnr_bis").SetAsInteger(number == 0 ? 9999 : number);
      };
      empty = "keine Daten für den Druck gefunden";
      break;
    case TLetterSource::kRegister:
      call.query = &SQLPRR_L;
      // Here the number is a judge's id, so 0 does not mean all: it asks for the judge with id 0.
      call.set_params = [&] { SQLPRR_L.ParamByName("paid").SetAsInteger(number); };
      empty = "keine Daten in der PR-Stammdatei für den Druck gefunden";
      break;
    case TLetterSource::kCommitments:
      // This statement and the next source's have no parameters, so set_params stays unset and
      // number has no effect.
      call.query = &SQLPVV_L;
      empty = "keine Daten für den Druck der Vorverpflichtung gefunden";
      break;
    case TLetterSource::kWithoutOrder:
      call.query = &SQLPRO_L;
      empty = "keine Daten für den Druck der PR ohen Auftrag gefunden";
      break;
    case TLetterSource::kNone:
      return false;
  }
  // Must come before RunReport, since the detail events read this list while the report prints.
  recipients_ = store_.Recipients(source, number);
  // This lambda and the set_params ones refer to locals and arguments of this method. That holds
  // because RunReport is called before the method returns.
  call.on_empty = [&] {
    if (on_empty) on_empty(empty);
  };
  call.output = rpt::TReportOutput::kPreview;
  return rpt::RunReport(call);
}

}  // namespace kw
