// The address labels, one family of report windows whose only band is the label:
// TFAdrAufkl (the exhibitors by number on label sheets), TFAdrAufkl_Endlos (the exhibitors by
// name on continuous labels), TFAdrAufklStamm (every address of the address book; it also
// writes "Schriftverkehr\Adressen.txt") and TFAdrAufklSachPreise (the winners of object prizes,
// one label per prize). The sheet geometry of three of them is set by the label-format window.
//
// The address file is written under a temporary name and put in place when the run is
// complete, so a failed or cancelled run leaves the previous file whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "app/papers/papers_rules.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"

namespace kw {

inline constexpr const char* kAddressFile = "C:\\ZRW\\Veradirad\\Schriftverkehr\\Adressen.txt";

// The label geometry of a sheet report, in mm.
struct TLabelGeometry {
  int columns = 3;
  double top = 0, bottom = 0, left = 10, right = 5;
  double height = 41.8, width = 64.8;
};

class TAddressLabels {
 public:
  TAddressLabels(const char* report_name, const std::string& alias, const std::string& sql);
  virtual ~TAddressLabels() = default;
  TAddressLabels(const TAddressLabels&) = delete;
  TAddressLabels& operator=(const TAddressLabels&) = delete;

  krb::TKRBQuery SQLAdrAufkl;
  rpt::TQuickRep QRAdrAufkl;

  void ApplyGeometry(const TLabelGeometry& geometry);
  // Opens the query with the range (when given) and previews or prints; `on_empty` when empty.
  bool Ausgeben(const TExhibitorRange* range, rpt::TReportOutput output, const std::function<void()>& on_empty);

 protected:
  std::string Field(const std::string& name);
  // The label: the number field at the top right (when `number` is given), the name line, the
  // street and postal code with town.
  void BuildLabel(std::function<std::string()> number);
  rpt::TQRBand* label_ = nullptr;
};

class TFAdrAufkl : public TAddressLabels {
 public:
  TFAdrAufkl();
  ~TFAdrAufkl() override;
};

class TFAdrAufkl_Endlos : public TAddressLabels {
 public:
  TFAdrAufkl_Endlos();
  ~TFAdrAufkl_Endlos() override;
};

class TFAdrAufklStamm : public TAddressLabels {
 public:
  TFAdrAufklStamm();
  ~TFAdrAufklStamm() override;

 private:
  // The address file of the run being laid out: a temporary file beside the target.
  std::string temp_;
  std::FILE* file_ = nullptr;
  void Abandon();
};

class TFAdrAufklSachPreise : public TAddressLabels {
 public:
  TFAdrAufklSachPreise();
  ~TFAdrAufklSachPreise() override;
  static constexpr int kConditionLine = 7;
  // The labels of one prize ("where PREIS = :papreis") or, with an empty prize, of every object
  // prize ("where PREIS <> ' ' AND preisgeld = 0").
  bool Ausgeben(const std::string& prize, rpt::TReportOutput output, const std::function<void()>& on_empty);
};

inline TFAdrAufkl* FAdrAufkl = nullptr;
inline TFAdrAufkl_Endlos* FAdrAufkl_Endlos = nullptr;
inline TFAdrAufklStamm* FAdrAufklStamm = nullptr;
inline TFAdrAufklSachPreise* FAdrAufklSachPreise = nullptr;

}  // namespace kw
