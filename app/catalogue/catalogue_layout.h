// The printed catalogue: every numbered cage in cage order under its department, group, breed,
// colour, sex and judge, one line per cage with the result, the cage number, the exhibitor and
// the sale price. TFKatDinA4 (caption "Drucken des (Arbeits)kataloges", never shown) holds the
// three-column A4 layout QRKatDinA4 and its query SQLKatDruck.
//
// The headings and the forced page and column breaks come from KATUEBSCHR, read once per run;
// the breed pictures from "Bilder" (groups above "600": "ZGBilder"), each file decoded at most
// once per run. A missing or damaged picture is left out and the run goes on. While it runs the
// layout reads the start page, "mit Bildern" and "ohne die Namen der Aussteller" of the print
// window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/graphics/picture.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

// Headings too long for their column print smaller down to this size, then wrap; result texts
// go down to the smallest size of the result rule.
inline constexpr double kKatalogUeberschriftMinimum = 7;
inline constexpr double kKatalogErgebnisMinimum = 6;

// The folders of the breeds' pictures and of the breeders' club pictures that the catalogue prints.
inline constexpr const char* kBilder = "C:\\ZRW\\Veradirad\\Bilder\\";
inline constexpr const char* kZGBilder = "C:\\ZRW\\Veradirad\\ZGBilder\\";

// The result of an animal as the catalogue prints it. A grade or prize of blanks only counts
// as empty, so an animal not judged yet prints nothing.
struct TKatalogErgebnis {
  std::string bewert_zb, note, preis, f_klasse;
  int punkte = 0, preisnr = 0;
};
std::string KatalogErgebnisText(const TKatalogErgebnis& e);
// 8 pt; 7 above 13 characters, 6 above 17.
int KatalogErgebnisSchrift(std::string_view text);

// Shortens "Name Vorname" until `width_of` says it fits `allowed`: from the end, at each blank
// or hyphen with at least three characters after it, the second character after it becomes a
// full stop and the text is cut behind it. A name that never fits stays at its shortest form.
std::string KatalogNameKuerzen(const std::string& name, double allowed,
                               const std::function<double(std::string_view)>& width_of);

// The printed text of a sex and kind code; empty for an unknown code.
std::string KatalogGeschlechtText(std::string_view code);

// The rows of KATUEBSCHR, read once: text and break code ("P", "C", other) per key.
class TKatalogUeberschriften {
 public:
  struct TZeile {
    std::string text, npc;
  };
  void Laden(TSqlExecutor& executor);
  const TZeile* Suchen(const std::string& abt, const std::string& gruppe, const std::string& rasse,
                       const std::string& farbe) const;

 private:
  std::map<std::string, TZeile> rows_;
};

// Pictures of one run: a file is decoded once; a missing or damaged one answers nullptr. A name
// holding "/", "\" or being ".." finds nothing, so no name leaves its folder.
class TKatalogBilder {
 public:
  std::shared_ptr<const gfx::TPicture> Bild(const std::string& folder, const std::string& name);
  void Leeren() { cache_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<const gfx::TPicture>> cache_;
};
bool KatalogBildnameErlaubt(std::string_view name);

// Band breaks of the headings: cleared, and set from a break code ("P" page, "C" column).
void KatalogBruecheLoeschen(rpt::TQRCustomBand& band);
void KatalogBruchSetzen(rpt::TQRCustomBand& band, const std::string& npc);

// The judge and sex rules every layout shares: the sex heading shows the judge's name when it
// changes together with the sex code; otherwise the judge band shows it on a line of its own.
struct TKatalogRichterStand {
  std::string letzter_preisrichter, geschlecht_text;
};
void KatalogRichterRegeln(rpt::TQRCustomBand& sex_band, rpt::TQRLabel& pr_name, rpt::TQRLabel& sex_text,
                          rpt::TQRCustomBand& judge_band, rpt::TQRLabel& judge_name,
                          std::function<std::string(const char*)> field, TKatalogRichterStand& stand);

// Runs a catalogue layout over a cage range through the calling protocol; the run's pictures are
// let go afterwards.
bool KatalogAusgeben(rpt::TQuickRep& report, krb::TKRBQuery& query, TKatalogBilder& pictures, int kaefignr_von,
                     int kaefignr_bis, rpt::TReportOutput output, const std::function<void()>& on_empty);

// What the layout reads of the print window when a run starts.
struct TKatalogDruckOptionen {
  std::string beginn_mit_seite = "0";
  bool mit_bildern = false;
  bool ohne_namen = false;
};
// The print window's current settings (defaults without one).
TKatalogDruckOptionen KatalogDruckOptionen();

class TFKatDinA4 {
 public:
  explicit TFKatDinA4(TSqlExecutor& executor);
  ~TFKatDinA4();
  TFKatDinA4(const TFKatDinA4&) = delete;
  TFKatDinA4& operator=(const TFKatDinA4&) = delete;

  static constexpr const char* kCaption = "Drucken des (Arbeits)kataloges";

  krb::TKRBQuery SQLKatDruck;
  rpt::TQuickRep QRKatDinA4{"QRKatDinA4"};

  // Binds the report, sets the cage range, opens and previews or prints; with no row `on_empty`
  // runs. True when the report was shown or printed.
  bool Ausgeben(int kaefignr_von, int kaefignr_bis, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const char* name);
  int IntField(const char* name);
  const TKatalogUeberschriften::TZeile* Lookup(const std::string& gruppe, const std::string& rasse,
                                               const std::string& farbe);

  TSqlExecutor& executor_;
  TKatalogUeberschriften headings_;
  TKatalogBilder pictures_;
  TKatalogDruckOptionen options_;
  // Working state of a run.
  int FSeite = 0;
  bool FSeitenUeberschrift = false;
  TKatalogRichterStand richter_;  // FLetzterPreisrichter, FGeschlechtText
  std::string FRassetext;
  bool FBildFehlt = false;
};

inline TFKatDinA4* FKatDinA4 = nullptr;

}  // namespace kw
