/*
 * Builds and prints a list of colours nested under their breeds and groups, with cage sizes and
 * key numbers. One query delivers a row per colour; the constructor ties it to a fixed page layout
 * whose two group headers break whenever the group or breed key changes from row to row. Ausgeben
 * then supplies the key range and hands report and query to the report runner. The layout is built
 * once and reused for later calls, so only the parameters and FNurRasse vary between print runs.
 */
#include "app/masterdata/breed_directory.h"

#include "app/core/aliases.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"

namespace kw {
namespace {

// FARBE drives the joins: a colour whose breed or group row is absent still appears, with those
// texts null, while a breed without colours yields no row and so no heading. The sort order must
// match the nesting of the report's groups, or headings would repeat. Both range ends are
// inclusive.
constexpr const char* kSql =
    "select FARBE.FARBE_KEY1_GRUPPE, FARBE.FARBE_KEY1_RASSE, FARBE.FARBE_KEY1_FARBE, FARBE.FARBE_TEXT_FARBE,\n"
    "  RASSE.RASSE_KEY2_TEXT_RASSE, RASSE.RASSE_KAEFIGGROESSE, GRUPPE.GRUPPE_TEXT_GRUPPE\n"
    "from FARBE\n"
    "left outer join RASSE on (RASSE.RASSE_KEY1_GRUPPE = FARBE.FARBE_KEY1_GRUPPE and\n"
    "  RASSE.RASSE_KEY1_RASSE = FARBE.FARBE_KEY1_RASSE)\n"
    "left outer join GRUPPE on (GRUPPE.GRUPPE_KEY1_GRUPPE = FARBE.FARBE_KEY1_GRUPPE)\n"
    "where FARBE.FARBE_KEY1_GRUPPE between :pagruppe_von and :pagruppe_bis\n"
    "order by FARBE.FARBE_KEY1_GRUPPE, FARBE.FARBE_KEY1_RASSE, FARBE.FARBE_KEY1_FARBE";

// Columns of the directory, in layout units from the left margin.
constexpr double kNameLeft = 24;
constexpr double kCageLeft = 420;
// Three key columns start here, at 540, 590 and 640, and end at 690, inside the 718 units of the
// header rule.
constexpr double kKeysLeft = 540;
constexpr double kKeyWidth = 50;

// Returns the new control so that the caller can set its font in the same statement.
rpt::TQRDBText& Field(rpt::TQRCustomBand& band, db::TDataSet& data, const std::string& field, double left,
                      double width, double height) {
  rpt::TQRDBText& text = band.Add<rpt::TQRDBText>("QR" + field);
  text.SetDataSet(&data);
  text.SetDataField(field);
  text.SetBounds(left, 2, width, height);
  return text;
}

}  // namespace

TFRasseVerz::TFRasseVerz() {
  QRasseVerz.SetDatabaseName(kAliasBreeds);
  QRasseVerz.SetSQL(kSql);
  QRRasseVerz.Page().SetPaperSize(rpt::psA4);
  QRRasseVerz.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  if (!FRasseVerz) FRasseVerz = this;
}

TFRasseVerz::~TFRasseVerz() {
  if (FRasseVerz == this) FRasseVerz = nullptr;
}

void TFRasseVerz::BuildBands() {
  rpt::TQRBand& header = QRRasseVerz.AddBand("QRBdSeitenkopf", rpt::rbPageHeader);
  header.SetHeight(52);
  rpt::TQRLabel& title = header.Add<rpt::TQRLabel>("QRLTitel");
  title.SetCaption("Rasse-Verzeichnis");
  title.Font().size = 14;
  title.Font().bold = true;
  title.SetBounds(0, 0, 300, 24);
  rpt::TQRSysData& page = header.Add<rpt::TQRSysData>("QRSeite");
  page.SetText("Seite ");
  page.SetAlignment(rpt::taRightJustify);
  page.SetBounds(518, 0, 200, 20);
  rpt::TQRLabel& cage = header.Add<rpt::TQRLabel>("QRLKaefiggroesse");
  cage.SetCaption("Käfiggröße");
  cage.Font().bold = true;
  cage.SetBounds(kCageLeft, 30, 100, 16);
  rpt::TQRShape& rule = header.Add<rpt::TQRShape>("QRLinie");
  rule.SetShape(rpt::qrsHorLine);
  rule.SetBounds(0, 48, 718, 2);

  rpt::TQRGroup& group = QRRasseVerz.AddGroup("QRGrpGruppe");
  group.SetExpression("FARBE_KEY1_GRUPPE");
  group.SetHeight(28);
  group.SetKeepWithNext(true);
  Field(group, QRasseVerz, "GRUPPE_TEXT_GRUPPE", 0, 380, 22).Font().size = 12;
  // back() is the group text added just above, so no other control may be added in between.
  group.Controls().back()->Font().bold = true;
  Field(group, QRasseVerz, "FARBE_KEY1_GRUPPE", kKeysLeft, kKeyWidth, 22).Font().size = 12;

  rpt::TQRGroup& breed = QRRasseVerz.AddGroup("QRGrpRasse");
  // The group key is part of the break value: if group 1 ends with breed 5 and group 2 starts with
  // breed 5, "1|5" and "2|5" still differ and the second breed gets its heading.
  breed.SetExpressionFunc([this] {
    return QRasseVerz.FieldByName("FARBE_KEY1_GRUPPE").AsString() + "|" +
           QRasseVerz.FieldByName("FARBE_KEY1_RASSE").AsString();
  });
  breed.SetHeight(20);
  breed.SetKeepWithNext(true);
  Field(breed, QRasseVerz, "RASSE_KEY2_TEXT_RASSE", kNameLeft / 2, 380, 16).Font().bold = true;
  Field(breed, QRasseVerz, "RASSE_KAEFIGGROESSE", kCageLeft, 80, 16);
  Field(breed, QRasseVerz, "FARBE_KEY1_RASSE", kKeysLeft + kKeyWidth, kKeyWidth, 16);

  rpt::TQRBand& detail = QRRasseVerz.AddBand("QRBdFarbe", rpt::rbDetail);
  detail.SetHeight(16);
  Field(detail, QRasseVerz, "FARBE_TEXT_FARBE", kNameLeft, 380, 14);
  Field(detail, QRasseVerz, "FARBE_KEY1_GRUPPE", kKeysLeft, kKeyWidth, 14);
  Field(detail, QRasseVerz, "FARBE_KEY1_RASSE", kKeysLeft + kKeyWidth, kKeyWidth, 14);
  Field(detail, QRasseVerz, "FARBE_KEY1_FARBE", kKeysLeft + 2 * kKeyWidth, kKeyWidth, 14);
  // Reaches only the controls already added, so further detail fields belong above this loop.
  for (const auto& control : detail.Controls()) control->Font().size = 9;
  // Evaluated for each colour row while printing; with FNurRasse set, the headings remain and the
  // colour lines drop out.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = !FNurRasse; };
}

bool TFRasseVerz::Ausgeben(const std::string& von, const std::string& bis, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRRasseVerz;
  call.query = &QRasseVerz;
  // Holds von and bis by reference, so it may run only while this call lasts.
  call.set_params = [&] {
    QRasseVerz.ParamByName("pagruppe_von").SetAsString(von);
    QRasseVerz.ParamByName("pagruppe_bis").SetAsString(bis);
  };
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
