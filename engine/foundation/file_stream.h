// A thin stream over an operating-system file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/stream.h"

namespace krb {

// Open modes: the access in the low bits, the share mode above; fmCreate creates or truncates.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
inline constexpr std::uint16_t fmCreate = 0xFFFF;

class TKRBFileStream : public TKRBStream {
 public:
  // Raises 10104 when the file cannot be created, 10105 when it cannot be opened.
  TKRBFileStream(const std::string& file_name, std::uint16_t mode);
  // Takes over an open descriptor (a file the caller just created).
  TKRBFileStream(int handle, const std::string& file_name);
  ~TKRBFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, int origin) override;
  // Sets the end of the file; the position stays unless it lay beyond the new size.
  void SetSize(std::int64_t new_size) override;

  const std::string& FileName() const { return file_name_; }
  int Handle() const { return handle_; }

 private:
  int handle_ = -1;
  std::string file_name_;
};

}  // namespace krb
