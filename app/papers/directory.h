// The exhibitor directory ("Ausstellerverzeichnis drucken") for the catalogue: TFAusver in one
// column, TFAusver2spaltig in two. Both read the papers menu's RBmitRasse (breeds of each
// exhibitor after the telephone number) and EdBeginnmitSeite (the catalogue page the directory
// starts on; "0" prints no page numbers). Line 4 of the query is the maker's condition line,
// line 5 the order line; the menu sets both.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/papers/papers_store.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"

namespace kw {

class TAusverBase {
 public:
  TAusverBase(TSqlExecutor& executor, const char* report_name, const char* select);
  virtual ~TAusverBase() = default;
  TAusverBase(const TAusverBase&) = delete;
  TAusverBase& operator=(const TAusverBase&) = delete;

  krb::TKRBQuery SQLAusver;
  rpt::TQuickRep QRAusver;
  static constexpr int kConditionLine = 4;
  static constexpr int kOrderLine = 5;

  // Sets the order line and, when given, the condition line, and previews or prints.
  bool Ausgeben(const std::string& order_line, const std::string* condition_line, rpt::TReportOutput output,
                const std::function<void()>& on_empty);

  // The breed text of the current exhibitor.
  std::string FRassen;

 protected:
  // The breed text as this layout writes it, from the exhibitor's distinct breeds.
  virtual std::string RassenLesen(const std::vector<std::string>& breeds) const = 0;
  void ReadBreeds();
  void AddPageFooter();
  std::string Field(const std::string& name);

 private:
  TPapersStore store_;
  std::map<int, std::vector<std::string>> breeds_;
  bool with_breeds_ = true;
  int FSeite = 0;
  bool numbered_ = false;
};

class TFAusver : public TAusverBase {
 public:
  explicit TFAusver(TSqlExecutor& executor);
  ~TFAusver() override;

 protected:
  std::string RassenLesen(const std::vector<std::string>& breeds) const override;
};

class TFAusver2spaltig : public TAusverBase {
 public:
  explicit TFAusver2spaltig(TSqlExecutor& executor);
  ~TFAusver2spaltig() override;

 protected:
  std::string RassenLesen(const std::vector<std::string>& breeds) const override;
};

inline TFAusver* FAusver = nullptr;
inline TFAusver2spaltig* FAusver2spaltig = nullptr;

}  // namespace kw
