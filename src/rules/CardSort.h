#pragma once

#include <algorithm>
#include <vector>

namespace rummy {

// The sort every rule uses. Hands are short, and on lists this short the sorts the analyser was tuned
// with behave as an insertion sort: equal keys keep their order. Reproducing that keeps the analyser's
// greedy searches (which start from list positions) giving the results its tables of hands expect.
// `comparer(a, b)` returns negative when a goes first, as the orderings do.
template <class T, class Comparer>
void sortBy(std::vector<T>& list, Comparer comparer) {
  constexpr size_t INSERTION_LIMIT = 16;
  if (list.size() > INSERTION_LIMIT) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return comparer(a, b) < 0; });
    return;
  }
  for (size_t i = 1; i < list.size(); ++i) {
    T item = std::move(list[i]);
    size_t j = i;
    while (j > 0 && comparer(item, list[j - 1]) < 0) {
      list[j] = std::move(list[j - 1]);
      --j;
    }
    list[j] = std::move(item);
  }
}

}  // namespace rummy
