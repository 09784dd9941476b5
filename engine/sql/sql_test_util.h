// Small helpers shared by the SQL tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/krb_exception.h"

namespace krb::sqltest {

// Runs `f` and checks that it raises the engine error `code`; when `text` is given, the message
// must be that text with the native-code suffix.
inline ::testing::AssertionResult RaisesEngineError(const std::function<void()>& f, int code,
                                                    const std::string& text = "") {
  try {
    f();
  } catch (const EKRBException& e) {
    if (e.NativeError() != code)
      return ::testing::AssertionFailure() << "raised " << e.NativeError() << ": " << e.Message();
    if (!text.empty() && e.Message() != ComposeEngineMessage(text, code))
      return ::testing::AssertionFailure() << "message: " << e.Message();
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no error raised, " << code << " expected";
}

}  // namespace krb::sqltest
