// Scoped test folders: a fresh temporary folder removed with everything in it when the scope
// ends, and KAMMWERK_ROOT pointed at one for the scope (the value before is put back).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/rtl/file_sync.h"

namespace kwtest {

class ScopedTempFolder {
 public:
  // A new folder "<prefix>XXXXXX" under the temporary folder ($TMPDIR or /tmp).
  explicit ScopedTempFolder(const std::string& prefix = "kwtest-") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~ScopedTempFolder() {
    std::error_code ignored;  // a test that failed half-way may have left anything there
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the scope (nullptr: removes it); the old value (or its
// absence) comes back.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ScopedEnvironmentVariable(const char* name, const std::string& value)
      : ScopedEnvironmentVariable(name, value.c_str()) {}
  ~ScopedEnvironmentVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh temporary folder that is the drive root "C:\" (KAMMWERK_ROOT) for the scope. Its files
// are thrown away at the end and are not synced meanwhile (rtl/file_sync.h).
class ScopedKammwerkRoot {
 public:
  explicit ScopedKammwerkRoot(const std::string& prefix = "kwroot-") : folder_(prefix), env_("KAMMWERK_ROOT", folder_.Path()) {}

  const std::string& Path() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  rtl::ScopedFilesUnsynced unsynced_;
  ScopedTempFolder folder_;
  ScopedEnvironmentVariable env_;
};

}  // namespace kwtest
