// The maker mode's WHERE and ORDER BY lines of the CSV export: typed text that becomes part of
// one SELECT, so it is taken only as one condition over the table's own columns and one list
// of its columns; anything else is refused before a file is created.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kw {

// Nothing when `where` is empty or "where <condition>" whose words are the table's columns,
// AND, OR, NOT, LIKE, IN, BETWEEN, IS, NULL, numbers and quoted texts, with comparison and
// arithmetic signs and balanced brackets; otherwise the reason.
std::optional<std::string> WhereRefusal(const std::string& where, const std::vector<std::string>& columns);
// Nothing when `order` is empty or "order by <column> [asc|desc], ..."; otherwise the reason.
std::optional<std::string> OrderRefusal(const std::string& order, const std::vector<std::string>& columns);

}  // namespace kw
