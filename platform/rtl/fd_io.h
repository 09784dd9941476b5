// Whole-transfer loops over file descriptors: they retry interrupted calls and partial
// transfers, and leave errno set when they answer false, so each caller raises its own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

// Reads up to `count` bytes at `offset`; `done` receives how many were read (fewer only at
// the end of the file).
bool ReadFullyAt(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t& done);
bool WriteFullyAt(int fd, const void* buffer, std::size_t count, std::int64_t offset);
bool WriteFully(int fd, const void* buffer, std::size_t count);
// Appends everything from the descriptor's position to its end.
bool ReadToEnd(int fd, std::string& out);
bool TruncateFd(int fd, std::int64_t size);
// fsync and fdatasync, unless files are not synced (file_sync.h): then true at once.
bool SyncFd(int fd);
bool SyncDataFd(int fd);

}  // namespace rtl
