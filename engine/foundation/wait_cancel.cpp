/*
 * Keeps one cancel-flag pointer per thread; a scope installs its flag and its destructor restores
 * the previous one, so scopes must end in reverse order.
 */
#include "engine/foundation/wait_cancel.h"

namespace krb {

namespace {
thread_local const std::atomic<bool>* current_cancel = nullptr;
}  // namespace

TKRBWaitCancelScope::TKRBWaitCancelScope(const std::atomic<bool>& cancel) : previous_(current_cancel) {
  current_cancel = &cancel;
}

TKRBWaitCancelScope::~TKRBWaitCancelScope() { current_cancel = previous_; }

bool WaitCancelled() { return current_cancel != nullptr && current_cancel->load(std::memory_order_relaxed); }

}  // namespace krb
