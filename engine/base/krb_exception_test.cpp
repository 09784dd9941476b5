/*
 * Checks how an engine error's message is put together: the text, formatted or taken as it stands,
 * followed by the native code's suffix. The tables compare whole messages, so number formatting,
 * the fallback text and the padding are all fixed to the character. A last test wraps one error's
 * message in another.
 */
#include "engine/base/krb_exception.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace krb {
namespace {

// Five digits are a minimum: 2011 gains a zero, while 123456 is not cut. NativeError() still
// returns the plain number.
TEST(EKRBException, MessageCarriesTheZeroPaddedNativeCode) {
  struct Case {
    const char* text;
    int code;
    const char* message;
  } cases[] = {
      {"Invalid pointer", 30001, "Invalid pointer - Native error: 30001"},
      {"Table not found", 2011, "Table not found - Native error: 02011"},
      {"Table not found", 10028, "Table not found - Native error: 10028"},
      {"Table not found", 123456, "Table not found - Native error: 123456"},
  };
  for (const auto& c : cases) {
    EKRBException e(c.text, c.code);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.NativeError(), c.code);
  }
}

TEST(EKRBException, CreateFmtFormatsOrFallsBackToTheFormatText) {
  struct Case {
    const char* format;
    // The argument arrays live as long as `cases` because the list is initialized in place;
    // copying a Case into a container would leave its list dangling.
    std::initializer_list<FormatArg> args;
    const char* text;
  } cases[] = {
      {"Invalid bit no = %d, number of bits = %d", {7, 3}, "Invalid bit no = 7, number of bits = 3"},
      {"Position = %d", {INT64_C(5000000000)}, "Position = 5000000000"},
      {"FileName = %s, Mode = %d", {"a.vlt", 2}, "FileName = a.vlt, Mode = 2"},
      {"%.5d|%4.4d|%-3d|", {42, 7, 1}, "00042|0007|1  |"},
      {"%x %u %%", {255, -1}, "FF 4294967295 %"},
      {"%f %.1f %n", {1.5, 2.26, 1234567.891}, "1,50 2,3 1.234.567,89"},
      // A placeholder without an argument, or an argument of the wrong kind: the format stands.
      {"Invalid count = %d, max count = %d", {1}, "Invalid count = %d, max count = %d Arguments are invalid!"},
      {"Name = %d", {"abc"}, "Name = %d Arguments are invalid!"},
      {"Broken %", {}, "Broken % Arguments are invalid!"},
  };
  for (const auto& c : cases) {
    EKRBException e = EKRBException::CreateFmt(c.format, c.args, 10394);
    EXPECT_EQ(e.Message(), std::string(c.text) + " - Native error: 10394") << c.format;
  }
}

// The inner message enters as an ordinary %s argument with its suffix already in it, and the outer
// error appends its own without looking for one.
TEST(EKRBException, WrappedEngineMessageKeepsBothSuffixesInnerFirst) {
  EKRBException inner("Invalid pointer", 30002);
  EKRBException outer = EKRBException::CreateFmt("ReallocMem error: %s", {inner.Message()}, 30014);
  EXPECT_EQ(outer.Message(),
            "ReallocMem error: Invalid pointer - Native error: 30002 - Native error: 30014");
}

}  // namespace
}  // namespace krb
