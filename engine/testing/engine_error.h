// EXPECT_ENGINE_ERROR(statement, code): the statement raises EKRBException with that native
// code. A test names the code it expects; a different code, another exception or none at all
// fails with what happened instead.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "engine/base/krb_exception.h"

namespace kwtest {

// The native code of the engine error `f` raises, 0 when it returns. Other exceptions pass.
template <typename F>
int EngineErrorCode(F&& f) {
  try {
    f();
  } catch (const krb::EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

template <typename F>
::testing::AssertionResult RaisesEngineError(F&& f, int code, const char* statement) {
  try {
    f();
  } catch (const krb::EKRBException& e) {
    if (e.NativeError() == code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << statement << "\n  raised " << e.NativeError() << " instead of " << code
                                         << ": " << e.Message();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << statement << "\n  raised another error instead of " << code << ": "
                                         << e.what();
  }
  return ::testing::AssertionFailure() << statement << "\n  raised nothing; expected " << code;
}

}  // namespace kwtest

#define EXPECT_ENGINE_ERROR(statement, code) \
  EXPECT_TRUE(::kwtest::RaisesEngineError([&] { statement; }, (code), #statement))
#define ASSERT_ENGINE_ERROR(statement, code) \
  ASSERT_TRUE(::kwtest::RaisesEngineError([&] { statement; }, (code), #statement))
