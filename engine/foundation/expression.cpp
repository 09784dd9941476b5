#include "engine/foundation/expression.h"

#include <atomic>

#include "engine/base/krb_exception.h"

namespace krb {

namespace {
std::atomic<TKRBExpressionFactory> expression_factory{nullptr};
}  // namespace

void SetExpressionFactory(TKRBExpressionFactory factory) { expression_factory.store(factory); }

std::unique_ptr<TKRBExpression> NewExpression() {
  const TKRBExpressionFactory factory = expression_factory.load();
  if (factory == nullptr) RaiseEngineError("Nil pointer occured", {}, 20063);
  return factory();
}

}  // namespace krb
