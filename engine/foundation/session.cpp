/*
 * Supplies the base parts of a session: wiping its passwords on destruction, refusing operations a
 * derived class does not override, and keeping the last value of each sequence as a named object.
 */
#include "engine/foundation/session.h"

#include "engine/base/krb_exception.h"

namespace krb {

TKRBBaseSession::~TKRBBaseSession() {
  // The session's own crypto info and the one inside ConnectParams are separate objects, so both
  // are wiped.
  CryptoInfo.Wipe();
  ConnectParams.Wipe();
}

void TKRBBaseSession::CreateDatabase() { throw EKRBException("Error - operation is not supported", 10888); }
void TKRBBaseSession::NoOperation3() { throw EKRBException("Error - operation is not supported", 10889); }
void TKRBBaseSession::NoOperation4(const std::string&) {
  throw EKRBException("Error - operation is not supported", 10890);
}

TKRBSessionNamedObjectSequenceValue* FindSessionSequenceValue(TKRBBaseSession& session,
                                                              const std::string& name) {
  for (auto& o : session.NamedObjects)
    if (o->Name == name)
      if (auto* s = dynamic_cast<TKRBSessionNamedObjectSequenceValue*>(o.get())) return s;
  return nullptr;
}

void SetSessionSequenceValue(TKRBBaseSession& session, const std::string& name, int64_t value) {
  if (auto* s = FindSessionSequenceValue(session, name)) {
    s->Value = value;
    return;
  }
  auto s = std::make_unique<TKRBSessionNamedObjectSequenceValue>();
  s->Name = name;
  s->Value = value;
  session.NamedObjects.push_back(std::move(s));
}

}  // namespace krb
