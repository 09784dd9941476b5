/*
 * Gives the breed windows their messages, breed choice and name completion. The box FNR and the
 * pick list FRassuch are shared objects, so each call sets them up afresh before showing them.
 */
#include "app/masterdata/breed_window_support.h"

#include "app/core/message_box.h"
#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

void ShowNote(std::initializer_list<std::string> lines, TNoteStyle style) {
  // Both font values are set on every call, so a coloured note does not tint the next one.
  if (FNR) {
    FNR->MNR.SetFontSize(style.font_size);
    FNR->MNR.SetFontColor(style.font_color);
  }
  ShowLinesInNR(lines, false, TWithoutNR::kPlainMessage);
}

void ShowError(const std::exception& error) { ui::Application().HandleException(error); }

std::optional<TBreed> PickBreed(const TBreedReader& reader, const std::string& text) {
  FRassuch->FRasseText = text;
  // A group left from an earlier search would otherwise narrow the list.
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  if (FRassuch->FRasse.empty() || FRassuch->FRasse == kNoKey) return std::nullopt;
  return reader.FindBreed(FRassuch->FGruppe, FRassuch->FRasse);
}

void CompleteDwarfName(ui::TCustomEdit& field, char32_t& key) {
  if (key != U'Z') return;
  const std::string& text = field.Text();
  // The name as it would be with the key typed over the selection.
  const std::string after = rtl::Utf8Copy(text, 1, field.SelStart()) + "Z" +
                            rtl::Utf8Copy(text, field.SelStart() + field.SelLength() + 1, static_cast<int64_t>(text.size()));
  // With "Tau" fully selected, the typed key leaves just "Z", which becomes "Zwerg-" with the
  // caret at 6. An unchanged name returns early with the key intact, so the field still receives
  // it.
  const std::string expanded = ExpandDwarfPrefix(after);
  if (expanded == after) return;
  field.SetText(expanded);
  field.SetSelStart(static_cast<int>(rtl::Utf8Length(expanded)));
  field.SetSelLength(0);
  key = 0;
}

std::string BreedFileColumns(std::initializer_list<const char*> columns) {
  std::string bound;
  for (const char* column : columns) bound += (bound.empty() ? "" : " ") + std::string(kAliasBreeds) + ":" + column;
  return bound;
}

}  // namespace kw
