#include "app/papers/sale_report_parts.h"

namespace kw {

std::string Field(krb::TKRBQuery& q, const char* name) { return q.FieldByName(name).AsString(); }

// KONDA4's three show lines, read once per run.
void ReadShow(krb::TKRBQuery& konda4, std::string (&lines)[3]) {
  konda4.Close();
  konda4.Open();
  lines[0] = konda4.IsEmpty() ? "" : Field(konda4, "AUSSTELLUNG");
  lines[1] = konda4.IsEmpty() ? "" : Field(konda4, "VERANSTALER");
  lines[2] = konda4.IsEmpty() ? "" : Field(konda4, "ZEITRAUM");
  konda4.Close();
}
}  // namespace kw
