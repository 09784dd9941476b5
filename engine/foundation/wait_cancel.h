// Giving up a wait. A lock that another session holds is retried for as long as the connection's
// lock settings say (16 ms x 20,000 by default: more than five minutes); a caller that wants to
// be able to stop such a wait installs its cancel flag for the thread, and every retrying wait
// of the engine looks at it before it sleeps again. A cancelled wait ends as a refused lock.
#pragma once

#include <atomic>

namespace krb {

class TKRBWaitCancelScope {
 public:
  // The flag stays the caller's and must outlive the scope; scopes nest.
  explicit TKRBWaitCancelScope(const std::atomic<bool>& cancel);
  ~TKRBWaitCancelScope();
  TKRBWaitCancelScope(const TKRBWaitCancelScope&) = delete;
  TKRBWaitCancelScope& operator=(const TKRBWaitCancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// True when the thread's caller has asked its waits to stop.
bool WaitCancelled();

}  // namespace krb
