#include "engine/crypto/random_gen.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "engine/crypto/checksums.h"
#include "engine/crypto/crypto_util.h"
#include "engine/crypto/string_format.h"

namespace krb {

namespace {

constexpr const char* kInvalidData = "Invalid Random Data detected.";
constexpr const char* kProtectedData = "Random Data are protected.";
constexpr std::uint16_t kFlagsBase = 256;
constexpr std::uint16_t kFlagProtected = 1;

struct RegisterEntry {
  std::int32_t bits;
  std::uint8_t taps;
};

// Register lengths with their fixed tap bytes.
constexpr std::array<RegisterEntry, 34> kRegisterTable = {{
    {32, 0xAF},   {40, 0x8E},   {48, 0xB4},   {56, 0x95},   {64, 0xD8},   {72, 0xA3},   {80, 0xC6},
    {96, 0x9D},   {120, 0xE1},  {128, 0x87},  {144, 0xB8},  {152, 0x8B},  {160, 0xD4},  {176, 0xA9},
    {200, 0xCA},  {216, 0x9A},  {304, 0xE8},  {320, 0x8D},  {336, 0xB2},  {352, 0xF1},  {400, 0xA6},
    {408, 0xC3},  {440, 0x9C},  {480, 0xE4},  {488, 0x8F},  {504, 0xB1},  {536, 0xD2},  {672, 0xAC},
    {712, 0xC9},  {728, 0x99},  {824, 0xE2},  {1128, 0x87}, {1232, 0xB7}, {2032, 0xD1},
}};
constexpr std::size_t kEntry128 = 9;

std::uint8_t ReverseBits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>((r << 1) | ((b >> i) & 1));
  return r;
}

std::uint16_t CarrylessProduct(std::uint8_t a, std::uint8_t b) {
  std::uint16_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) r = static_cast<std::uint16_t>(r ^ (std::uint16_t{a} << i));
  }
  return r;
}

std::uint16_t CheckValue(std::string_view bytes) {
  return static_cast<std::uint16_t>(~ChecksumCRC16(0xFFFF, bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

// CR LF after every 64 characters; a text of 64 characters or fewer stays as it is.
std::string BreakLines(const std::string& text) {
  if (text.size() <= 64) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 64) {
    out += text.substr(i, 64);
    if (i + 64 <= text.size()) out += "\r\n";
  }
  return out;
}

std::string JoinLines(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

std::string ReadChars(std::istream& stream, std::size_t n) {
  std::string s(n, '\0');
  stream.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(stream.gcount()));
  return s;
}

// Wipes a scratch buffer that held key-stream bytes.
struct Scratch {
  std::vector<std::uint8_t> bytes;
  explicit Scratch(std::size_t n) : bytes(n) {}
  ~Scratch() { SecureWipe(bytes.data(), bytes.size()); }
};

}  // namespace

// ---- TRandom -------------------------------------------------------------------------------

TRandom::TRandom(std::string seed_text, std::int32_t bits, bool clock_seed, std::shared_ptr<TProtection> next)
    : TRandom(NoInit{}, std::move(seed_text), std::move(next)) {
  Initialize(bits, clock_seed);
}

TRandom::TRandom(NoInit, std::string seed_text, std::shared_ptr<TProtection> next)
    : TProtection(std::move(next)), seed_text_(std::move(seed_text)) {}

void TRandom::Initialize(std::int32_t bits, bool clock_seed) {
  SetRegisterSize(bits);
  if (bits > 0) {
    if (clock_seed) {
      Seed(nullptr, -1);
    } else {
      SeedFromText();
    }
  }
}

TRandom::~TRandom() {
  try {
    TRandom::Seed(nullptr, 0);
  } catch (...) {
    // A chained object that fails while the generator goes away changes nothing here.
  }
  SecureWipe(seed_text_.data(), seed_text_.size());
}

std::string TRandom::ShortClassName() const {
  std::string name = ClassName();
  if (!name.empty() && name[0] == 'T') name.erase(0, 1);
  std::size_t underscore = name.find('_');
  if (underscore != std::string::npos) name.erase(0, underscore + 1);
  return name;
}

void TRandom::ScrambleThroughNext(void* buffer, std::int32_t n) {
  if (NextProtection()) NextProtection()->ProcessBuffer(buffer, n, TCodingAction::actScramble);
}

void TRandom::SetRegisterSize(std::int32_t) { register_bits_ = 32; }

void TRandom::Seed(const void* data, std::int32_t length) {
  if (data != nullptr && length > 0) {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::int32_t i = 0; i < length; ++i) bytes[i % 4] = static_cast<std::uint8_t>(bytes[i % 4] + p[i]);
    state_ = LoadLE32(bytes);
  } else if (length < 0) {
    state_ = TimeSeed() + count_ + 1;
  } else {
    state_ = default_seed_;
  }
  if (NextProtection()) {
    std::uint8_t bytes[4];
    StoreLE32(bytes, state_);
    ScrambleThroughNext(bytes, 4);
    state_ = LoadLE32(bytes);
  }
}

void TRandom::FillBuffer(void* buffer, std::int32_t n) {
  if (buffer == nullptr || n < 1) return;
  std::memset(buffer, 0, static_cast<std::size_t>(n));
  state_ = ScrambleBuffer(state_, buffer, n);
  count_ += static_cast<std::uint32_t>(n);
  ScrambleThroughNext(buffer, n);
}

std::int32_t TRandom::NextInt(std::int32_t range) {
  std::uint8_t bytes[4];
  FillBuffer(bytes, 4);
  std::int64_t r = static_cast<std::int32_t>(LoadLE32(bytes));
  if (range == 0 || r == 0) return static_cast<std::int32_t>(r);
  std::int64_t span = range;
  if (span > 0 && r < 0) r = -r;
  if (span < 0) span = -span;
  count_ += 4;
  // Computed in 64 bits: negating INT32_MIN and range + 1 at INT32_MAX stay exact.
  return static_cast<std::int32_t>(r % (span + 1));
}

std::string TRandom::SealRecord(std::string record) {
  // `record` holds the fields with room for the check value; the flags are appended here.
  std::uint8_t random_bytes[2] = {0, 0};
  ScrambleBuffer(TimeSeed(), random_bytes, 2);
  record[0] = static_cast<char>(random_bytes[0]);
  record[1] = static_cast<char>(random_bytes[1]);
  std::size_t check_at = record.size() - 2;
  StoreLE16(record.data() + check_at, CheckValue(std::string_view(record).substr(0, check_at)));
  std::uint16_t flags = kFlagsBase;
  if (NextProtection()) {
    NextProtection()->ProcessBuffer(record.data(), static_cast<std::int32_t>(record.size()),
                                    TCodingAction::actEncode);
    flags |= kFlagProtected;
  }
  record.resize(record.size() + 2);
  StoreLE16(record.data() + record.size() - 2, flags);
  std::string text = EncodeStringFormat(record, kFormatMIME64);
  SecureWipe(record.data(), record.size());
  return text;
}

std::string TRandom::OpenRecord(std::string_view text, std::size_t expected_size) {
  std::string record = DecodeStringFormat(text, kFormatMIME64);
  if (record.size() != expected_size + 2) throw ERandom(kInvalidData);
  std::uint16_t flags = LoadLE16(record.data() + expected_size);
  if (flags < 256 || flags > 511) throw ERandom(kInvalidData);
  record.resize(expected_size);
  if (flags & kFlagProtected) {
    if (!NextProtection()) throw ERandom(kProtectedData);
    NextProtection()->ProcessBuffer(record.data(), static_cast<std::int32_t>(record.size()),
                                    TCodingAction::actDecode);
  }
  if (LoadLE16(record.data() + expected_size - 2) != CheckValue(std::string_view(record).substr(0, expected_size - 2))) {
    throw ERandom(kInvalidData);
  }
  return record;
}

std::string TRandom::SaveState() {
  std::string record(20, '\0');
  StoreLE32(record.data() + 2, static_cast<std::uint32_t>(register_bits_));
  StoreLE32(record.data() + 6, default_seed_);
  StoreLE32(record.data() + 10, count_);
  StoreLE32(record.data() + 14, state_);
  return SealRecord(std::move(record));
}

void TRandom::LoadState(std::string_view text) {
  std::string record = OpenRecord(text, 20);
  SetRegisterSize(static_cast<std::int32_t>(LoadLE32(record.data() + 2)));
  default_seed_ = LoadLE32(record.data() + 6);
  count_ = LoadLE32(record.data() + 10);
  state_ = LoadLE32(record.data() + 14);
  SecureWipe(record.data(), record.size());
}

void TRandom::WriteStateTo(std::ostream& stream) {
  std::string text = BreakLines(SaveState());
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string head = ShortClassName();
  std::size_t n = text.size();
  head += {kHex[(n >> 12) & 0xF], kHex[(n >> 8) & 0xF], kHex[(n >> 4) & 0xF], kHex[n & 0xF], '\r', '\n'};
  stream.write(head.data(), static_cast<std::streamsize>(head.size()));
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TRandom::ReadStateFrom(std::istream& stream) {
  std::string name = ShortClassName();
  if (ReadChars(stream, name.size()) != name) throw rtl::EAbort("");
  std::string length_field = ReadChars(stream, 6);
  if (length_field.size() != 6) throw ERandom(kInvalidData);
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) {
    char c = length_field[static_cast<std::size_t>(i)];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) throw ERandom(kInvalidData);
    length = length * 16 + static_cast<std::size_t>(digit);
  }
  std::string text = ReadChars(stream, length);
  if (text.size() != length) throw ERandom(kInvalidData);
  LoadState(JoinLines(text));
}

void TRandom::BeginProcess(TCodingAction action) {
  if (action == TCodingAction::actWipe) {
    Seed(nullptr, -1);
  } else {
    SeedFromText();
  }
  TProtection::BeginProcess(action);
}

void TRandom::EndProcess(TCodingAction action) {
  TProtection::EndProcess(action);
  if (action == TCodingAction::actWipe) {
    Seed(nullptr, -1);
  } else {
    SeedFromText();
  }
}

void TRandom::ProcessChunk(void* buffer, std::int32_t size, TCodingAction action) {
  if (action != TCodingAction::actDecode) TProtection::ProcessChunk(buffer, size, action);
  if (IsEnabled(action) && buffer != nullptr && size > 0) {
    auto* data = static_cast<std::uint8_t*>(buffer);
    Scratch scratch(4096);
    for (std::int32_t done = 0; done < size;) {
      std::int32_t piece = std::min<std::int32_t>(size - done, 4096);
      FillBuffer(scratch.bytes.data(), piece);
      if (action == TCodingAction::actCalculate) {
        XorBuffers(scratch.bytes.data(), data + done, static_cast<std::size_t>(piece), scratch.bytes.data());
      } else {
        XorBuffers(data + done, scratch.bytes.data(), static_cast<std::size_t>(piece), data + done);
      }
      done += piece;
    }
  }
  if (action == TCodingAction::actDecode) TProtection::ProcessChunk(buffer, size, action);
}

// ---- TRandom_LFSR --------------------------------------------------------------------------

const std::array<std::int32_t, 34>& TRandom_LFSR::RegisterLengths() {
  static const std::array<std::int32_t, 34> lengths = [] {
    std::array<std::int32_t, 34> out{};
    for (std::size_t i = 0; i < kRegisterTable.size(); ++i) out[i] = kRegisterTable[i].bits;
    return out;
  }();
  return lengths;
}

TRandom_LFSR::TRandom_LFSR(std::string seed_text, std::int32_t bits, bool clock_seed,
                           std::shared_ptr<TProtection> next)
    : TRandom(NoInit{}, std::move(seed_text), std::move(next)) {
  Initialize(bits, clock_seed);
}

TRandom_LFSR::~TRandom_LFSR() {
  try {
    TRandom_LFSR::Seed(nullptr, 0);
  } catch (...) {
    // As in TRandom's destruction.
  }
  SecureWipe(register_.data(), register_.size());
}

void TRandom_LFSR::SetRegisterSize(std::int32_t bits) {
  if (bits < 1) bits = 128;
  if (bits == register_bits_) return;
  std::size_t entry = kEntry128;
  for (std::size_t i = kRegisterTable.size(); i-- > 0;) {
    if (kRegisterTable[i].bits <= bits) {
      entry = i;
      break;
    }
  }
  register_bits_ = kRegisterTable[entry].bits;
  last_index_ = register_bits_ / 8 - 1;
  std::uint8_t taps = ReverseBits(kRegisterTable[entry].taps);
  for (std::size_t i = 0; i < feedback_.size(); ++i) {
    feedback_[i] = CarrylessProduct(static_cast<std::uint8_t>(i), taps);
  }
  Seed(nullptr, 0);
}

void TRandom_LFSR::Seed(const void* data, std::int32_t length) {
  position_ = 0;
  const std::int32_t length_bytes = last_index_ + 1;
  if (data != nullptr && length > 0) {
    register_.fill(0);
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::int32_t i = 0; i < length; ++i) {
      std::uint8_t& r = register_[static_cast<std::size_t>(i % length_bytes)];
      r = static_cast<std::uint8_t>(r + p[i]);
    }
  } else if (length < 0) {
    ScrambleBuffer(TimeSeed() + count_ + 1, register_.data(), static_cast<std::int32_t>(register_.size()));
  } else {
    register_.fill(0);
  }
  ScrambleBuffer(default_seed_, register_.data(), static_cast<std::int32_t>(register_.size()));
  ScrambleThroughNext(register_.data(), static_cast<std::int32_t>(register_.size()));
}

std::uint8_t TRandom_LFSR::Step() {
  const auto pos = static_cast<std::size_t>(position_);
  std::uint8_t out = register_[pos];
  std::uint16_t v = feedback_[out];
  register_[pos] = static_cast<std::uint8_t>(v & 0xFF);
  std::size_t before = pos == 0 ? static_cast<std::size_t>(last_index_) : pos - 1;
  register_[before] = static_cast<std::uint8_t>(register_[before] ^ (v >> 8));
  position_ = position_ == last_index_ ? 0 : position_ + 1;
  return out;
}

void TRandom_LFSR::FillBuffer(void* buffer, std::int32_t n) {
  if (buffer == nullptr || n <= 0) return;
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::int32_t i = n; i-- > 0;) p[i] = Step();
  ScrambleThroughNext(buffer, n);
  count_ += static_cast<std::uint32_t>(n);
}

std::string TRandom_LFSR::SaveState() {
  std::string record(280, '\0');
  StoreLE32(record.data() + 2, static_cast<std::uint32_t>(register_bits_));
  std::memcpy(record.data() + 6, register_.data(), register_.size());
  StoreLE32(record.data() + 262, default_seed_);
  StoreLE32(record.data() + 266, count_);
  StoreLE32(record.data() + 270, static_cast<std::uint32_t>(position_));
  StoreLE32(record.data() + 274, static_cast<std::uint32_t>(last_index_));
  return SealRecord(std::move(record));
}

void TRandom_LFSR::LoadState(std::string_view text) {
  std::string record = OpenRecord(text, 280);
  auto bits = static_cast<std::int32_t>(LoadLE32(record.data() + 2));
  auto position = static_cast<std::int32_t>(LoadLE32(record.data() + 270));
  auto last_index = static_cast<std::int32_t>(LoadLE32(record.data() + 274));
  // The fields index the register: a record whose length is not one of the table's, or
  // whose position lies outside the register, is refused before anything changes.
  const auto& lengths = RegisterLengths();
  if (std::find(lengths.begin(), lengths.end(), bits) == lengths.end() || last_index != bits / 8 - 1 ||
      position < 0 || position > last_index) {
    SecureWipe(record.data(), record.size());
    throw ERandom(kInvalidData);
  }
  SetRegisterSize(bits);
  std::memcpy(register_.data(), record.data() + 6, register_.size());
  default_seed_ = LoadLE32(record.data() + 262);
  count_ = LoadLE32(record.data() + 266);
  position_ = position;
  last_index_ = last_index;
  SecureWipe(record.data(), record.size());
}

}  // namespace krb
