// Clean-up steps whose failure is deliberately ignored.
//
// A few clean-up steps run while an error is already on its way up, or after the work they
// follow is final: closing a handle that is going away anyway, giving back a lock byte that the
// handle's close gives back too, removing a file that is harmless when left behind. Raising
// from such a step would replace the error that matters (or report a finished change as
// failed), and a destructor must not raise at all. Every such step goes through
// `IgnoreCleanupFailure`, and every call says in a comment why ignoring its failure is safe.
// Errors that leave something inconsistent are never ignored this way.
#pragma once

#include <utility>

namespace krb {

template <typename Step>
void IgnoreCleanupFailure(Step&& step) noexcept {
  try {
    std::forward<Step>(step)();
  } catch (...) {
    // Deliberately ignored: see the caller's comment.
  }
}

}  // namespace krb
