// The reports of the judging menu: the judging cards (named and neutral, A4 four to a sheet or
// continuous one to a form), the stickers for the cards, and the list of V- and ribbon animals
// for the catalogue. Each reads the menu's fields (FBewert) while it prints.
#pragma once

#include "app/core/sex_kind_text.h"

#include <functional>
#include <map>
#include <string>

#include "engine/components/query_component.h"
#include "platform/report/band_writer.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {


// What the card reports share: a query on the show file, the report, its labels by name.
class TJudgingReport {
 public:
  explicit TJudgingReport(const std::string& report_name);
  virtual ~TJudgingReport() {
    if (unregister_) unregister_();
  }
  TJudgingReport(const TJudgingReport&) = delete;
  TJudgingReport& operator=(const TJudgingReport&) = delete;

  krb::TKRBQuery Query;
  rpt::TQuickRep Report;

 protected:
  // The band writer of the judging reports: positions in layout units, every text box with its
  // own height, Arial.
  static const rpt::TBandWriter& Bands();
  // Places a label through the band writer and remembers it under its name, for the band events
  // that fill it.
  rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, rpt::TBox box,
                       const rpt::TTextStyle& style);
  // A text size of the 96-dpi design in pixels, in points.
  static double Px(double px) { return px * 72.0 / 96.0; }
  // The smallest size a list's long text (names, addresses, breeds and colours) shrinks to before
  // it wraps, so that it keeps to its column.
  static constexpr double kListFloor = 6;
  // Opens the query with the two cage parameters and previews or prints; `on_empty` for no row.
  bool Run(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty);
  // Opens the query with the parameters `set_params` sets and previews or prints.
  bool RunWith(const std::function<void()>& set_params, rpt::TReportOutput output,
               const std::function<void()>& on_empty);
  std::string Text(const std::string& field);
  // The card heading of KONDA4.
  std::string ReadHeading() { return ReadFirst("select BEWKARTENTEXT from KONDA4", "BEWKARTENTEXT"); }
  // `field` of the first row of a select on the show file (empty without a row).
  static std::string ReadFirst(const std::string& select, const std::string& field);
  // The labels of a named card from the current row.
  void FillNamedCard();
  // A neutral card: the heading, and the cage number when the menu asks for it; on A4 both move
  // down with the menu's top margin.
  void BuildNeutralCard(rpt::TQRCustomBand& card, bool a4);
  // Makes `self` the run's instance behind `global` (when none is yet) until it is destroyed.
  template <class T>
  void Register(T*& global, T* self) {
    if (global) return;
    global = self;
    unregister_ = [&global, self] {
      if (global == self) global = nullptr;
    };
  }
  std::map<std::string, rpt::TQRLabel*> labels_;

 private:
  std::function<void()> unregister_;
};

// Named A4 cards: two columns of two cards, filled column by column; the labels shifted by the
// menu's margins.
class TFBewKartA4 : public TJudgingReport {
 public:
  TFBewKartA4();
  // `stack_order`: in stack-number order (LFDNR_TVK) instead of cage order.
  bool Ausgeben(int from, int to, bool stack_order, rpt::TReportOutput output, const std::function<void()>& on_empty);
  rpt::TQRLabel& LabelNamed(const std::string& name) { return *labels_.at(name); }
};

// Named cards on continuous forms, one per form, at fixed places.
class TFBewKart : public TJudgingReport {
 public:
  TFBewKart();
  bool Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty);
};

// Neutral A4 cards: the heading, and the cage number when the menu asks for numbering.
class TFBewKartNeutralA4 : public TJudgingReport {
 public:
  TFBewKartNeutralA4();
  bool Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty);
};

class TFBewKartNeutral : public TJudgingReport {
 public:
  TFBewKartNeutral();
  bool Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty);
};

// Stickers for the cards: A4, two columns of seven.
class TFBewKartAufkl : public TJudgingReport {
 public:
  TFBewKartAufkl();
  bool Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  krb::TKRBQuery exhibitor_;
};

// "V- / Band-Tiere": the animals of one score or one prize in cage order.
class TFVTiere : public TJudgingReport {
 public:
  TFVTiere();
  bool Ausgeben(int points_from, int points_to, const std::string& prize_from, const std::string& prize_to,
                rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  int page_counter_ = 0;
};

inline TFBewKartA4* FBewKartA4 = nullptr;
inline TFBewKart* FBewKart = nullptr;
inline TFBewKartNeutralA4* FBewKartNeutralA4 = nullptr;
inline TFBewKartNeutral* FBewKartNeutral = nullptr;
inline TFBewKartAufkl* FBewKartAufkl = nullptr;
inline TFVTiere* FVTiere = nullptr;

}  // namespace kw
