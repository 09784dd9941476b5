// The kinds of join: one enumeration for the SELECT's parse (TKRBTableReference), the join
// operator (TKRBAOJoin) and the expression's push-down of conditions (TKRBExprOperator).
#pragma once

#include <cstdint>

namespace krb {

enum class TKRBJoinKind : std::uint8_t {
  kCross = 0,
  kInner = 1,
  // The outer joins: the left, right or both sides keep their rows without a match.
  kLeft = 2,
  kRight = 3,
  kFull = 4,
};

}  // namespace krb
