// The words that name the files a run leaves untouched:
// "out.csv left as it was", "out.csv and errors.csv left as they were",
// "out.csv, errors.csv and stats.json left as they were". Written through
// add(const char*), which may be a signal handler's own appender: nothing
// here allocates.
#pragma once

#include <cstddef>

namespace kvpay::cli {

template <class Add>
void add_left_as_it_was(const char* const* names, std::size_t count, Add&& add) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) add(i + 1 == count ? " and " : ", ");
    add(names[i]);
  }
  add(count == 1 ? " left as it was" : " left as they were");
}

}  // namespace kvpay::cli
