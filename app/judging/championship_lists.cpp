/*
 * Builds two printed lists over the championship tables and wires their bands to the queries. Each
 * constructor lays out the bands and labels once, and the BeforePrint handlers then refill those
 * same labels from the current record as the report runs. The sort order of each query has to lead
 * with the column its group band watches, because a group break comes only from a change between
 * neighbouring rows. Ausgeben starts the run through RunWith and needs no parameters.
 */
#include "app/judging/championship_lists.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/judging/championship_window.h"
#include "app/judging/judging_window_support.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

// --- championship list ---

TFQR_Meisterschaft::TFQR_Meisterschaft() : TJudgingReport("QRMeisterschaft") {
  // MSTRGRP comes first in the order because the group band breaks on it; sorted otherwise, the
  // same group would open several times. Inside a colour class the highest points come first. The
  // left join keeps an entry whose exhibitor has no AUSKOPF row, and its name and address then
  // print empty. The limit is inclusive: 474 is listed, 473 is not.
  Query.SetSQL(
      "select MSTRGRP, AUSMSTR.AUSNR, PUNKTE5TIERE, NAME, VORNAME, STRASSE, PLZ, ORT, AMRASSETEXT, AMFARBETEXT "
      "from AUSMSTR left join AUSKOPF on AUSKOPF.AUSNR = AUSMSTR.AUSNR where PUNKTE5TIERE >= 474 "
      "order by MSTRGRP, GRUPPE, RASSE, FARBE, PUNKTE5TIERE desc");
  // The base constructor connects only Query, so this second query needs the alias set here.
  groups_.SetDatabaseName(kAliasShow);
  groups_.SetSQL(
      "select MG_RASSETEXT, MG_FARBETEXT from MSTRGRUPPE where MG_MSTRGRP = :pagrp order by MG_GRUPPE, MG_RASSE, "
      "MG_FARBE");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRGroup& group = Report.AddGroup("QRBdKopfMeistergruppe");
  group.SetExpression("MSTRGRP");
  group.SetHeight(44);
  Label(group, "QRLMeldeNr", "Melde-Nr", {0, 0, 80, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRLGruppe", "Gruppe:", {100, 0, 60, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRMstrgrp", "", {160, 0, 50, 18}, {.size = Px(13), .bold = true});
  // The memo takes one line per class of the group, and it may stretch because the number of
  // classes is known only when the group prints.
  rpt::TQRMemo& memo = group.Add<rpt::TQRMemo>("QRMRasseundFarbe");
  memo.SetBounds(230, 0, 480, 40);
  memo.SetAutoStretch(true);
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(40);
  Label(detail, "QRAusnr", "", {0, 0, 60, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRLName", "", {80, 0, 260, 18}, {.size = Px(13), .bold = true, .fit_floor = kListFloor});
  Label(detail, "QRPunkte5", "", {350, 0, 60, 18}, {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(detail, "QRAmRasse", "", {430, 0, 288, 18}, {.size = Px(13)});
  Label(detail, "QRPlz", "", {80, 18, 60, 18}, {.size = Px(13)});
  Label(detail, "QROrt", "", {150, 18, 200, 18}, {.size = Px(13)});
  Label(detail, "QRAmFarbe", "", {430, 18, 288, 18}, {.size = Px(13)});
  rpt::TQRBand& footer = Report.AddBand("QRBdFuss", rpt::rbGroupFooter);
  group.SetFooterBand(&footer);
  footer.SetHeight(8);
  Bands().Shape(footer, "QRLinie", rpt::qrsHorLine, {0, 4, 718, 1});
  // The handler outlives this constructor, so it keeps the memo's address by value instead of
  // referring to the local name.
  group.BeforePrint = [this, memo_ptr = &memo](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRMstrgrp")->SetCaption(Text("MSTRGRP"));
    // One memo serves every group, so the previous group's classes must go before new lines are
    // added.
    memo_ptr->SetLines("");
    // The parameter is set before Open, and the query is closed after the loop so that the next
    // group can open it again with its own number. Both texts are trimmed on the right before
    // joining, which leaves a single blank between breed and colour.
    groups_.ParamByName("pagrp").SetAsString(Text("MSTRGRP"));
    groups_.Open();
    for (groups_.First(); !groups_.Eof(); groups_.Next())
      memo_ptr->AddLine(rtl::TrimRight(groups_.FieldByName("MG_RASSETEXT").AsString()) + " " +
                        rtl::TrimRight(groups_.FieldByName("MG_FARBETEXT").AsString()));
    groups_.Close();
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRAusnr")->SetCaption(Text("AUSNR"));
    labels_.at("QRLName")->SetCaption(Text("NAME") + " " + Text("VORNAME"));
    labels_.at("QRPunkte5")->SetCaption(Text("PUNKTE5TIERE"));
    labels_.at("QRAmRasse")->SetCaption(Text("AMRASSETEXT"));
    labels_.at("QRPlz")->SetCaption(Text("PLZ"));
    labels_.at("QROrt")->SetCaption(Text("ORT"));
    labels_.at("QRAmFarbe")->SetCaption(Text("AMFARBETEXT"));
  };
  Register(FQR_Meisterschaft, this);
}

// The SQL has a fixed limit and no parameters, hence the empty setter.
bool TFQR_Meisterschaft::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith([] {}, output, on_empty);
}

// --- group list ---

TFQR_MeisterGruppen::TFQR_MeisterGruppen() : TJudgingReport("QRMeisterGruppen") {
  // Ordering by MG_MSTRGRP first keeps a group's classes together, which the number column below
  // relies on.
  Query.SetSQL("select * from MSTRGRUPPE order by MG_MSTRGRP, MG_GRUPPE, MG_RASSE, MG_FARBE");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& title = Report.AddBand("QRBdTitel", rpt::rbTitle);
  title.SetHeight(24);
  Label(title, "QRLGrpNr", "Grp-Nr.", {0, 0, 70, 18}, {.size = Px(13), .bold = true});
  Label(title, "QRLRasseFarbe", "Rasse / Farbe", {80, 0, 400, 18}, {.size = Px(13), .bold = true});
  Label(title, "QRLAussteller", "Aussteller", {490, 0, 100, 18}, {.size = Px(13), .bold = true});
  Label(title, "QRLTierzahl", "Tierzahl", {600, 0, 100, 18}, {.size = Px(13), .bold = true});
  // This band is there only for its break event: it has no height and its handler refuses to print
  // it. It still has to exist, since it tells the detail band that a new group begins.
  rpt::TQRGroup& group = Report.AddGroup("QRBdGruppe");
  group.SetExpression("MG_MSTRGRP");
  group.SetHeight(0);
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(20);
  Label(detail, "QRGrpNr", "", {0, 0, 60, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRRasseFarbe", "", {80, 0, 400, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRAussteller", "", {490, 0, 80, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRTierzahl", "", {600, 0, 80, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  // The flag is raised here and lowered by the first detail row after it. A group 3 with three
  // classes therefore prints its number as "3", blank, blank.
  group.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    group_start_ = true;
    print = false;
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRGrpNr")->SetCaption(group_start_ ? Text("MG_MSTRGRP") : "");
    // Must follow the caption above, which reads the flag; cleared earlier, no row would show a
    // group number.
    group_start_ = false;
    labels_.at("QRRasseFarbe")->SetCaption(Text("MG_RASSETEXT") + " " + Text("MG_FARBETEXT"));
    labels_.at("QRAussteller")->SetCaption(Text("MG_ANZ_AUSSTELLER"));
    labels_.at("QRTierzahl")->SetCaption(Text("MG_ANZ_TIERE"));
  };
  Register(FQR_MeisterGruppen, this);
}

bool TFQR_MeisterGruppen::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith([] {}, output, on_empty);
}

}  // namespace kw
