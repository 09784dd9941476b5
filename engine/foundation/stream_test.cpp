#include "engine/foundation/memory_stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/foundation/constants.h"
#include "engine/foundation/file_stream.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/stream_utils.h"
#include "engine/foundation/temp_path.h"

namespace krb {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 251);
  return v;
}

TEST(MemoryStream, GrowthPolicy) {
  TKRBMemoryStream s;
  std::uint8_t byte = 7;
  s.Write(&byte, 1);
  EXPECT_EQ(s.Capacity(), 1024);
  EXPECT_EQ(s.Size(), 1);
  auto data = Pattern(1024);
  s.Write(data.data(), 1024);
  EXPECT_EQ(s.Capacity(), 2048);
  EXPECT_EQ(s.Size(), 1025);

  struct Step {
    std::int64_t new_size, capacity;
  } steps[] = {{20480, 20480}, {15000, 20480}, {10000, 10000}, {10001, 11024}, {50003, 50004}};
  TKRBMemoryStream t;
  for (const auto& st : steps) {
    t.SetSize(st.new_size);
    EXPECT_EQ(t.Capacity(), st.capacity) << st.new_size;
    EXPECT_EQ(t.Size(), st.new_size);
    EXPECT_EQ(t.Capacity() % 4, 0);
  }
}

TEST(MemoryStream, ReadSeekAndPositions) {
  TKRBMemoryStream s;
  auto data = Pattern(10);
  s.Write(data.data(), 10);
  std::uint8_t buf[20];
  EXPECT_EQ(s.Read(buf, 5), 0);  // at the end
  EXPECT_EQ(s.Seek(-5, soFromEnd), 5);
  EXPECT_EQ(s.Read(buf, 20), 5);
  EXPECT_EQ(0, std::memcmp(buf, data.data() + 5, 5));
  s.SetPosition(100);  // not clamped
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(s.Read(buf, 1), 0);
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Seek(3, 99), 4);  // unknown origin keeps the position

  // Adopting an engine block takes its recorded size.
  auto* block = GetMemAs<std::uint8_t>(64);
  std::memset(block, 0x5A, 64);
  TKRBMemoryStream adopted(block);
  EXPECT_EQ(adopted.Size(), 64);
  EXPECT_EQ(adopted.Capacity(), 64);
  EXPECT_EQ(adopted.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], 0x5A);
}

TEST(Streams, CopyOperationsReportProgressAndHonourAbort) {
  TKRBMemoryStream source;
  auto data = Pattern(250000);
  source.Write(data.data(), static_cast<std::int64_t>(data.size()));
  source.SetPosition(17);

  TKRBMemoryStream dest;
  std::vector<double> progress;
  dest.OnProgress = [&](TKRBStream&, double percent, bool&) { progress.push_back(percent); };
  dest.CopyFromStream(source, 200000, 50000);
  EXPECT_EQ(dest.Size(), 200000);
  EXPECT_EQ(0, std::memcmp(dest.Memory(), data.data() + 50000, 200000));
  EXPECT_EQ(source.Position(), 17);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);

  TKRBMemoryStream aborted;
  aborted.Write("xyz", 3);
  progress.clear();
  aborted.OnProgress = [&](TKRBStream&, double percent, bool& abort) {
    progress.push_back(percent);
    abort = true;
  };
  aborted.LoadFromStream(source);
  EXPECT_EQ(aborted.Size(), 0);
  EXPECT_EQ(progress, std::vector<double>{0});

  TKRBMemoryStream target;
  target.Write("ab", 2);
  source.SaveToStream(target);
  EXPECT_EQ(target.Size(), 250002);
  EXPECT_EQ(target.Position(), 2);
  EXPECT_EQ(source.Position(), 17);

  source.BlockSize = 0;
  try {
    source.SaveToStream(target);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Stream block size = 0 is not allowed - Native error: 10418");
  }
}

TEST(Streams, CheckedTransfersRaiseUnderTheCallersCode) {
  TKRBMemoryStream s;
  s.Write("abcd", 4);
  s.SetPosition(2);
  char buf[8];
  try {
    ReadStreamBuffer(buf, 5, s, 10401);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(),
              "Cannot read from stream. Position = 2, Stream size = 4, Block size = 5, Bytes Read = 2 - Native error: 10401");
  }
  try {
    SetStreamPosition(s, 10103, -1);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Cannot set stream position to -1. Position = 4, Size = 4 - Native error: 10103");
  }
  s.SetPosition(0);
  WriteStreamValue<std::int32_t>(s, -2, 10398);
  s.SetPosition(0);
  EXPECT_EQ(ReadStreamValue<std::int32_t>(s, 10401), -2);
  EXPECT_THROW(CheckStreamRemaining(s, 1000, 10402), EKRBException);

  // The raw CRC-32 update: no inversion unless the caller does it.
  EXPECT_EQ(UpdateCRC32(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(~UpdateCRC32(0xFFFFFFFFu, "abc", 3), 0x352441C2u);
  EXPECT_EQ(UpdateCRC32(0x1234, nullptr, 5), 0x1234u);
}

TEST(FileStream, CreateOpenSetSizeAndErrors) {
  std::string name = MakeTempFileName();
  {
    TKRBFileStream f(name, fmCreate);
    auto data = Pattern(1000);
    EXPECT_EQ(f.Write(data.data(), 1000), 1000);
    EXPECT_EQ(f.Size(), 1000);
    f.SetPosition(800);
    f.SetSize(500);
    EXPECT_EQ(f.Position(), 500);
    EXPECT_EQ(f.Size(), 500);
    f.SetPosition(100);
    f.SetSize(2000);
    EXPECT_EQ(f.Position(), 100);
  }
  {
    TKRBFileStream f(name, fmOpenRead | fmShareDenyNone);
    std::uint8_t buf[600];
    EXPECT_EQ(f.Read(buf, 600), 600);
    EXPECT_EQ(buf[0], Pattern(1)[0]);
    EXPECT_EQ(f.Write(buf, 1), 0);  // read-only: a failure transfers nothing
  }
  ::unlink(name.c_str());
  try {
    TKRBFileStream f(name, fmOpenReadWrite);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.Message(), "Cannot open file. FileName = " + name + ", Mode = 2 - Native error: 10105");
  }
  try {
    TKRBFileStream f("/nonexistent-folder/x.tmp", fmCreate);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 10104);
  }
  EXPECT_FALSE(FileExistsEx("", ""));
  EXPECT_FALSE(FileExistsEx("/etc/passwd", name));  // the wide name wins
  EXPECT_TRUE(FileExistsEx("/etc/passwd", ""));
}

}  // namespace
}  // namespace krb
