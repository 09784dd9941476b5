// TFRingkarte: the ring cards with which an exhibitor's animals enter and leave the show. Each
// A4 page carries two cards of one exhibitor: the upper "1. Ringkarte", printed by the bands
// (10 rows per column, two columns), and, below the cut line in the page footer, the
// "2. Ringkarte", whose 20 slots follow the upper card row by row (TRingCardSlots).
//
// While printing it reads the papers menu's CBVarTextRK (the upper card's text from the text
// block "TBRingkarte.txt"). Line 14 of the query is the maker's condition line.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/papers/papers_rules.h"
#include "app/papers/papers_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

inline constexpr const char* kTextBlockRingkarte = "C:\\ZRW\\Veradirad\\Vorlagen\\TBRingkarte.txt";

class TFRingkarte {
 public:
  explicit TFRingkarte(TSqlExecutor& executor);
  ~TFRingkarte();
  TFRingkarte(const TFRingkarte&) = delete;
  TFRingkarte& operator=(const TFRingkarte&) = delete;

  krb::TKRBQuery SQLRingkarte;
  rpt::TQuickRep QRRingkarte{"QRRingkarte"};
  static constexpr int kConditionLine = 14;
  // Where the lower card's slots stand in the page footer (layout units from the footer's top).
  static constexpr double kSlotTop = 236;
  static constexpr double kSlotHeight = 22;

  bool Ausgeben(const TExhibitorRange& range, const std::string& condition, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

 private:
  void BuildBands();
  std::string Field(const std::string& name);

  TPapersStore store_;
  TPaperShowTexts texts_;
  TRingCardSlots slots_;
  std::string FGeschlecht;
  // The lower card's head, taken when the page starts (the footer prints after the next
  // exhibitor's row may already be current).
  std::string number_, name_, street_, town_, regvetnr_;
  rpt::TQRRichText* text_ = nullptr;
  std::array<rpt::TQRLabel*, TRingCardSlots::kSlots> slot_cage_{}, slot_letter_{}, slot_sex_{};
  // The cells of each slot, left to right.
  std::array<std::array<rpt::TQRShape*, 5>, TRingCardSlots::kSlots> slot_cells_{};
};

inline TFRingkarte* FRingkarte = nullptr;

}  // namespace kw
