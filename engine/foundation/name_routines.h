// Small routines on names and literals: the hash that every named object carries
// beside its name, the keyword text of a token id, a text quoted as SQL reads it, and the hexadecimal and Base64
// literals of SQL turned into engine buffers and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/engine_block.h"

namespace krb {

// The raw CRC-32 (from 0) of the cp1252-upper-cased name; 0 for the empty name.
// Names that differ only in case hash equal.
uint32_t NameHash(std::string_view name);

// Whether two names have equal cp1252-upper-cased forms (the equality NameHash follows),
// without building those forms.
bool SameNameText(std::string_view a, std::string_view b);

// The keyword table's text at a token id; the empty text for an id past the table.
std::string KeywordText(uint16_t token_id);

// `text` between `open` and `close`, each `close` inside doubled: the form the SQL lexer reads
// back as a quoted, bracketed or back-quoted token with that text.
std::string QuotedTokenText(const std::string& text, char open, char close);

// Decoded bytes in a new block, or no block (Data null) for an empty result.
// A malformed text raises the encoding's EStringFormat unchanged.
RawBlock HexToBuffer(std::string_view text);
RawBlock MIME64ToBuffer(std::string_view text);
std::string BufferToMIME64(const void* buffer, int32_t size);

}  // namespace krb
