// Input: a saved page manager. The first byte chooses the form, the rest is the stream:
//   even: a memory page manager; odd: a temporary page manager.
// A manager that loads hands out a new page, frees it and is saved again.
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/temp_page_manager.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
constexpr std::int32_t kSession = 1;

void Use(TKRBPageManager& pm) {
  TKRBPagePtr page = pm.NewPage(kSession);
  std::memset(page->GetData(), 0x5A, static_cast<std::size_t>(page->GetDataSize()));
  const std::int32_t no = page->PageNo;
  pm.ReleasePage(page);
  pm.CommitPages(kSession);
  pm.DeletePage(kSession, no);
  pm.CommitPages(kSession);
  TKRBMemoryStream out;
  pm.SaveToStream(out);
}

template <typename Manager>
kwfuzz::Bytes Seed(std::uint8_t tag, Manager& pm, int pages) {
  for (int i = 0; i < pages; ++i) {
    TKRBPagePtr page = pm.NewPage(kSession);
    std::memset(page->GetData(), 'a' + i, static_cast<std::size_t>(page->GetDataSize()));
    pm.ReleasePage(page);
    pm.CommitPages(kSession);
  }
  TKRBMemoryStream s;
  pm.SaveToStream(s);
  kwfuzz::Bytes b{tag};
  b.insert(b.end(), s.Memory(), s.Memory() + s.Size());
  return b;
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  TKRBMemoryPageManager memory(64);
  TKRBTemporaryPageManager temp(64);
  TKRBMemoryPageManager empty(64);
  return {Seed(0, memory, 3), Seed(1, temp, 3), Seed(0, empty, 0)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TKRBMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  try {
    if ((data[0] & 1) == 0) {
      TKRBMemoryPageManager pm;
      pm.LoadFromStream(in);
      Use(pm);
    } else {
      TKRBTemporaryPageManager pm;
      pm.LoadFromStream(in);
      Use(pm);
    }
  } catch (const EKRBException&) {
  }
  return 0;
}
