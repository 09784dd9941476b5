// Input: a definition or value stream. The first byte chooses the reader, the rest is the
// stream: 0 a typed value (then compared with itself, shown as text and saved), 1 field
// definitions (offsets computed, saved), 2 index definitions, 3 constraint definitions,
// 4 a sequence definition (next value taken). Whatever loads is saved again.
#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/metadata_lists.h"
#include "engine/foundation/variant.h"
#include "engine/storage/table_test_support.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace krb;
using namespace krb::testing_support;

// The tag must be the number of the case that reads this type in LLVMFuzzerTestOneInput; tags 0 to
// 4 pass its modulo 5 unchanged.
template <typename T>
kwfuzz::Bytes Saved(std::uint8_t tag, const T& item) {
  TKRBMemoryStream s;
  item.SaveToStream(s);
  kwfuzz::Bytes b{tag};
  b.insert(b.end(), s.Memory(), s.Memory() + s.Size());
  return b;
}

// If the load throws, the save is skipped and the error goes on to the handler in
// LLVMFuzzerTestOneInput.
template <typename T>
void LoadAndSave(TKRBStream& in, T& item) {
  item.LoadFromStream(in);
  TKRBMemoryStream out;
  item.SaveToStream(out);
}

}  // namespace

std::vector<kwfuzz::Bytes> kwfuzz::MakeSeeds() {
  std::vector<Bytes> seeds;
  seeds.push_back(Saved(0, *Int(4711)));
  seeds.push_back(Saved(0, *Text("Zwerg-Wyandotten")));
  TKRBVariant d(bftDouble);
  d.SetAsDouble(2.5);
  seeds.push_back(Saved(0, d));
  TKRBFieldDefs fields;
  AddField(fields, "ID", aftAutoIncInteger);
  AddField(fields, "NAME", aftVarchar, 30)->DefaultValue.SetAsString("x");
  AddField(fields, "NOTE", aftMemo)->BlobBlockSize = 64;
  AddField(fields, "WEIGHT", aftDouble);
  seeds.push_back(Saved(1, fields));
  TKRBIndexDefs indexes;
  TKRBConstraintDefs constraints;
  // The key constraint is made from the index definition that AddIndex has just returned, so both
  // lists are filled together although they are saved as two separate seeds, 2 and 3.
  AddKeyConstraint(constraints, *AddIndex(indexes, "PK", {"ID"}, true));
  AddIndex(indexes, "IX", {"NAME", "WEIGHT"});
  constraints.AddNotNull()->NameC = "NAME";
  seeds.push_back(Saved(2, indexes));
  seeds.push_back(Saved(3, constraints));
  TKRBSequenceDef sequence;
  sequence.SetName("SEQ");
  sequence.MaxValue = 100;
  seeds.push_back(Saved(4, sequence));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TKRBMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  // Writing leaves the position at the end of the data, so without this the readers would start
  // there and find nothing. An input of one byte gives an empty stream.
  in.SetPosition(0);
  try {
    // The modulo gives every first byte a reader: 7, for example, selects case 2, the index
    // definitions.
    switch (data[0] % 5) {
      case 0: {
        TKRBVariant v;
        v.LoadFromStream(in);
        TKRBVariant copy;
        copy.Assign(v, 1);
        (void)v.Compare(copy, false, false, false);
        (void)v.AsString();
        TKRBMemoryStream out;
        v.SaveToStream(out);
        break;
      }
      case 1: {
        TKRBFieldDefs fields;
        fields.LoadFromStream(in);
        // The offsets are computed between load and save, which is why this case does not use
        // LoadAndSave.
        fields.CalcOffsets();
        TKRBMemoryStream out;
        fields.SaveToStream(out);
        break;
      }
      case 2: {
        TKRBIndexDefs indexes;
        LoadAndSave(in, indexes);
        break;
      }
      case 3: {
        TKRBConstraintDefs constraints;
        LoadAndSave(in, constraints);
        break;
      }
      default: {
        TKRBSequenceDef sequence;
        // The definition is saved as it was loaded, before the next value is taken from it.
        LoadAndSave(in, sequence);
        (void)sequence.GetNextValue();
        break;
      }
    }
  } catch (const EKRBException&) {
  }
  return 0;
}
