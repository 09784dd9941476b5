// TFRingkarteMstr: the championship ring card, one page per exhibitor and entered breed and
// colour of one championship kind (`AUSMSTR.ART`): the heading, the exhibitor, the regional
// association, the declaration on where the rings were bought (or the show's own conditions
// from the text block "TBRingkarteMstr.txt"), the breed and colour, and one line per animal of
// that breed and championship colour with its sex mark and year of birth.
//
// While printing it reads the papers menu's EdRKUeberschrift, EdRKLVName, CBBedingung,
// CBBezirk and CBStempel.
#pragma once

#include <functional>
#include <string>

#include "app/papers/papers_rules.h"
#include "app/papers/papers_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

inline constexpr const char* kTextBlockRingkarteMstr = "C:\\ZRW\\Veradirad\\Vorlagen\\TBRingkarteMstr.txt";

class TFRingkarteMstr {
 public:
  explicit TFRingkarteMstr(TSqlExecutor& executor);
  ~TFRingkarteMstr();
  TFRingkarteMstr(const TFRingkarteMstr&) = delete;
  TFRingkarteMstr& operator=(const TFRingkarteMstr&) = delete;

  krb::TKRBQuery SQLRingkarte;
  rpt::TQuickRep QRRingkarteMstr{"QRRingkarteMstr"};

  // The cards of the range for the championship kind `art`.
  bool Ausgeben(const TExhibitorRange& range, const std::string& art, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const std::string& name);

  TPapersStore store_;
  TPaperShowTexts texts_;
  std::string heading_, association_, year_;
  bool own_conditions_ = false, district_ = false, stamp_ = false;
  rpt::TQRRichText* conditions_ = nullptr;
};

inline TFRingkarteMstr* FRingkarteMstr = nullptr;

}  // namespace kw
