// TFQR_Serienbrief: the serial letter (A4 portrait), one copy per recipient on its own page:
// the letterhead's rich text with its picture frame, sender line, show line, the recipient's
// address, the show's contact block, place and date, subject and salutation, and then the
// letter body, which grows with its text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/papers/serial_letter.h"
#include "engine/components/query_component.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_call.h"
#include "platform/report/rtf.h"

namespace kw {

class TFQR_Serienbrief {
 public:
  explicit TFQR_Serienbrief(TSqlExecutor& executor);
  ~TFQR_Serienbrief();
  TFQR_Serienbrief(const TFQR_Serienbrief&) = delete;
  TFQR_Serienbrief& operator=(const TFQR_Serienbrief&) = delete;

  krb::TKRBQuery SQLAUK_L, SQLPRR_L, SQLPVV_L, SQLPRO_L;
  rpt::TQuickRep QRSerienbrief{"QRSerienbrief"};
  // The document viewer's preview: the document alone.
  rpt::TQuickRep QRDokument{"QRDokument"};

  // What the letter windows give the run.
  rpt::TRichDocument FBriefkopf, FBrief;
  std::string FBild;  // a JPEG for the letterhead's picture frame, or empty
  std::string FAbsender, FAusstellung, FOrt, FDatum, FBetreff;
  // The fonts chosen for place and date, subject and salutation.
  rpt::TFont FOrtFont{"Arial", 12}, FBetreffFont{"Arial", 12}, FAnredeFont{"Arial", 12};
  TSalutationChoice FAnrede;

  // Previews the letters of the source; `on_empty` with the source's own message when it has
  // no recipient. Raises the engine's error.
  void DokumentVorschau(const rpt::TRichDocument& document);
  bool Vorschau(TLetterSource source, int number, const std::function<void(const std::string&)>& on_empty);

 private:
  void BuildBands();
  TSerialLetterStore store_;
  rpt::TQRRichText* document_ = nullptr;
  std::vector<TLetterRecipient> recipients_;
  std::size_t current_ = 0;
  TLetterContact contact_;
  // The labels the detail event fills.
  rpt::TQRLabel *name_ = nullptr, *street_ = nullptr, *town_ = nullptr, *country_ = nullptr, *salutation_ = nullptr,
                *subject_ = nullptr;
};

inline TFQR_Serienbrief* FQR_Serienbrief = nullptr;

}  // namespace kw
