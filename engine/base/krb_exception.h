// The engine's one exception class. Every engine failure is raised through it with the
// literal five-digit native code of its raise site; the message is complete when raised:
// the site's text, " - Native error: ", then the code zero-padded to five digits.
//
// It lives in the engine's base layer, below the cipher library and the foundation, so that
// every engine library raises it without a cycle between them.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace krb {

// Engine messages are formatted with the runtime's Format (Delphi rules, German settings).
using FormatArg = rtl::FormatArg;

// Formats `format` with `args`; throws rtl::EConvertError when a placeholder has no argument of
// a fitting kind or the format is malformed.
inline std::string FormatMessageText(std::string_view format, std::initializer_list<FormatArg> args) {
  return rtl::Format(format, args);
}

// Composes "<text> - Native error: <code, at least five digits>".
inline std::string ComposeEngineMessage(const std::string& text, int native_error) {
  char code[16];
  std::snprintf(code, sizeof code, "%.5d", native_error);
  return text + " - Native error: " + code;
}

class EKRBException : public rtl::Exception {
 public:
  // `text` is the site's text (already formatted); the native-code suffix is appended here.
  EKRBException(const std::string& text, int native_error)
      : rtl::Exception(ComposeEngineMessage(text, native_error)), native_error_(native_error) {}

  // Formats `format` with `args`; if that fails the text becomes the format itself followed by
  // " Arguments are invalid!". The native-code suffix is appended either way, exactly once.
  static EKRBException CreateFmt(std::string_view format, std::initializer_list<FormatArg> args,
                                 int native_error) {
    std::string text;
    try {
      text = FormatMessageText(format, args);
    } catch (...) {
      text = std::string(format) + " Arguments are invalid!";
    }
    return EKRBException(text, native_error);
  }

  int NativeError() const noexcept { return native_error_; }

 private:
  int native_error_;
};

// Raises EKRBException::CreateFmt(format, args, native_error).
[[noreturn]] inline void RaiseEngineError(std::string_view format,
                                          std::initializer_list<FormatArg> args, int native_error) {
  throw EKRBException::CreateFmt(format, args, native_error);
}
[[noreturn]] inline void RaiseEngineError(const std::string& text, int native_error) {
  throw EKRBException(text, native_error);
}

}  // namespace krb
