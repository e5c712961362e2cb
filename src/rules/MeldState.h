#pragma once

#include <string_view>

namespace rummy {

// What a group was judged to be. Only PURE_SEQ, IMPURE_SEQ, SET and JOKER_MELD are valid groups.
enum class MeldState : int {
  PURE_SEQ = 0,
  IMPURE_SEQ = 1,
  SET = 2,
  HALF_SET = 3,
  HALF_RUMMY = 4,
  JOKER_MELD = 5,
  NONE = 6
};

constexpr bool isValidState(MeldState state) {
  return state == MeldState::PURE_SEQ || state == MeldState::IMPURE_SEQ || state == MeldState::SET ||
         state == MeldState::JOKER_MELD;
}

constexpr std::string_view toString(MeldState state) {
  switch (state) {
    case MeldState::PURE_SEQ:
      return "PURE_SEQ";
    case MeldState::IMPURE_SEQ:
      return "IMPURE_SEQ";
    case MeldState::SET:
      return "SET";
    case MeldState::HALF_SET:
      return "HALF_SET";
    case MeldState::HALF_RUMMY:
      return "HALF_RUMMY";
    case MeldState::JOKER_MELD:
      return "JOKER_MELD";
    case MeldState::NONE:
      break;
  }
  return "NONE";
}

}  // namespace rummy
