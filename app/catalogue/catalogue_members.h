// The five further catalogue layouts: one and two columns on A4 and A5, and the narrow strip for
// a folded leaflet. One description of the layout (bands, nesting, chaining) serves them all;
// what each member does differently is data (TKatalogMitgliedDaten). Each member keeps its
// window and report name. They read the start page and "mit Bildern" of the print window when
// a run starts.
#pragma once

#include <functional>
#include <string>

#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_print_window.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

enum class TKatalogArt { kEinspaltig, kZweispaltig, kSchmal };

struct TKatalogDetailFeld {
  double left, width;
};

// The differences of a member, in layout units of 1/96 inch and points.
struct TKatalogMitgliedDaten {
  TKatalogLayout layout;
  const char* report;
  TKatalogArt art;
  bool a5;
  int columns;
  double margin_left_mm, margin_right_mm;
  double title_size;
  double divider_x, divider_height;  // 0: none
  double abt_size, abt_ueb_size;
  double group_height;
  double picture_width, picture_height;  // the (first) breed picture
  double second_picture_left;            // one-column members: where the second picture stands
  bool colour_picture;                   // the A5 one-column member
  double breed_size, breed_text_size, latin_size;
  double colour_size;
  double sex_size;
  double detail_size, result_size;
  TKatalogDetailFeld result, cage, letter, name, price;
};

// Result texts of the members: the one-column rule (grade, points, prize) and the two-column
// rule (also the narrow member). Blank-only grades and prizes count as empty, so an animal not
// judged yet prints nothing.
std::string KatalogErgebnisEinspaltig(const TKatalogErgebnis& e);
std::string KatalogErgebnisZweispaltig(const TKatalogErgebnis& e);

// The name cut at a whole character so that it fits `allowed`.
std::string KatalogNameAbschneiden(const std::string& name, double allowed,
                                   const std::function<double(std::string_view)>& width_of);

class TKatalogMitglied {
 public:
  TKatalogMitglied(TSqlExecutor& executor, const TKatalogMitgliedDaten& daten);
  virtual ~TKatalogMitglied();
  TKatalogMitglied(const TKatalogMitglied&) = delete;
  TKatalogMitglied& operator=(const TKatalogMitglied&) = delete;

  krb::TKRBQuery SQLKatDruck;
  rpt::TQuickRep& Report() { return report_; }
  const TKatalogMitgliedDaten& Daten() const { return daten_; }

  bool Ausgeben(int kaefignr_von, int kaefignr_bis, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const char* name);
  int IntField(const char* name);
  const TKatalogUeberschriften::TZeile* Lookup(const std::string& gruppe, const std::string& rasse);

  TSqlExecutor& executor_;
  const TKatalogMitgliedDaten& daten_;
  rpt::TQuickRep report_;
  TKatalogUeberschriften headings_;
  TKatalogBilder pictures_;
  TKatalogDruckOptionen options_;
  int FSeite = 0;
  TKatalogRichterStand richter_;
  bool FBildFehlt = false, FSeiteFrei = true, FSpalteFrei = true;
};

const TKatalogMitgliedDaten& KatDinA51spaltigDaten();
const TKatalogMitgliedDaten& KatDinA41spaltigDaten();
const TKatalogMitgliedDaten& KatDinA52spaltigDaten();
const TKatalogMitgliedDaten& KatDinA42spaltigDaten();
const TKatalogMitgliedDaten& KatSchmalDaten();

class TFKatDinA51spaltig : public TKatalogMitglied {
 public:
  explicit TFKatDinA51spaltig(TSqlExecutor& e) : TKatalogMitglied(e, KatDinA51spaltigDaten()) {}
};
class TFKatDinA41spaltig : public TKatalogMitglied {
 public:
  explicit TFKatDinA41spaltig(TSqlExecutor& e) : TKatalogMitglied(e, KatDinA41spaltigDaten()) {}
};
class TFKatDinA52spaltig : public TKatalogMitglied {
 public:
  explicit TFKatDinA52spaltig(TSqlExecutor& e) : TKatalogMitglied(e, KatDinA52spaltigDaten()) {}
};
class TFKatDinA42spaltig : public TKatalogMitglied {
 public:
  explicit TFKatDinA42spaltig(TSqlExecutor& e) : TKatalogMitglied(e, KatDinA42spaltigDaten()) {}
};
class TFKatSchmal : public TKatalogMitglied {
 public:
  explicit TFKatSchmal(TSqlExecutor& e) : TKatalogMitglied(e, KatSchmalDaten()) {}
};

// The member of a layout: the first one created (nullptr: none exists).
TKatalogMitglied* KatalogMitglied(TKatalogLayout layout);

}  // namespace kw
