// The indexed secondary-code step, with its details and the factor alone,
// against the literal scan of every listed code and range, on many code
// lists: random bytes, listed codes and their neighbours in byte order, range
// bounds, blanks, lower case, 'V' codes in both alignments, and codes
// supplied left-aligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "factors/code_lists.h"
#include "factors/literal_scan.h"
#include "factors/secondary_categories.h"
#include "factors/secondary_codes.h"

namespace kvpay::test {
namespace {

// The 7-character string one step above or below in byte order.
std::string stepped(std::string s, int direction) {
  for (int i = 6; i >= 0; --i) {
    unsigned char& b = reinterpret_cast<unsigned char&>(s[i]);
    if (direction > 0 ? b++ != 0xFF : b-- != 0x00) break;
  }
  return s;
}

// The same code supplied left-aligned (as codes usually are) and
// right-aligned, whatever its listed form.
std::vector<std::string> alignments(const std::string& form) {
  const auto first = form.find_first_not_of(' ');
  const auto last = form.find_last_not_of(' ');
  if (first == std::string::npos) return {form};
  const std::string text = form.substr(first, last - first + 1);
  return {entry_text(text), std::string(7 - text.size(), ' ') + text};
}

// Every listed value and bound, one step either side of it, in both
// alignments, and with its letters in the other case.
std::vector<std::string> adversarial_entries() {
  std::vector<std::string> forms;
  const auto add = [&](const literal::Text& t) { forms.emplace_back(t.data(), t.size()); };
  for (const detail::SecondaryCategory& c : detail::SecondaryCategories) {
    for (std::string_view code : c.codes) add(literal::first_list_form(code));
    for (const detail::CodeRange& r : c.ranges) {
      add(literal::first_list_form(r.low));
      add(literal::first_list_form(r.high));
    }
    for (std::string_view code : c.second_codes) add(literal::second_list_form(code));
  }
  std::vector<std::string> out = {std::string(7, ' '), "5      ", "V      ", "v      "};
  for (const std::string& f : forms)
    for (const std::string& g : {f, stepped(f, +1), stepped(f, -1)})
      for (const std::string& a : alignments(g)) {
        out.push_back(a);
        std::string other_case = a;
        for (char& ch : other_case)
          if (ch == 'V')
            ch = 'v';
          else if (ch == 'v')
            ch = 'V';
        if (other_case != a) out.push_back(other_case);
      }
  return out;
}

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed), pool_(adversarial_entries()) {}

  std::string entry() {
    switch (pick(8)) {
      case 0:
        return std::string(7, ' ');
      case 1:
        return random_bytes();
      case 2:
        return digits_text();
      case 3: {  // a listed neighbour with one character changed
        std::string e = pool_[pick(pool_.size())];
        e[pick(7)] = static_cast<char>(pick(256));
        return e;
      }
      default:
        return pool_[pick(pool_.size())];
    }
  }

  std::string lists() {
    std::string bytes;
    const std::size_t used = 1 + pick(8);  // entries after these stay blank
    for (std::size_t i = 0; i < 8; ++i) bytes += i < used ? entry() : std::string(7, ' ');
    for (int j = 0; j < 6; ++j) bytes += pick(3) == 0 ? second_entry() : std::string(7, ' ');
    return bytes;
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  std::string random_bytes() {
    std::string e(7, ' ');
    for (char& ch : e) ch = static_cast<char>(pick(256));
    return e;
  }
  // 1 to 7 characters, mostly digits, with 'V', 'v' or a blank mixed in,
  // left- or right-aligned or at a random place.
  std::string digits_text() {
    static constexpr char kChars[] = "0123456789012345678901234567890123456789Vv ";
    const std::size_t n = 1 + pick(7);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += kChars[pick(sizeof kChars - 1)];
    const std::size_t at = pick(3) == 0 ? pick(8 - n) : (pick(2) == 0 ? 0 : 7 - n);
    std::string e(7, ' ');
    e.replace(at, n, text);
    return e;
  }
  std::string second_entry() {
    static constexpr const char* kSecond[] = {"9221   ", "9225   ", "9229   ", "9925   ", "   9221",
                                              "9220   ", "9230   ", "9925  0", " 9221  ", "9224"};
    if (pick(4) == 0) return random_bytes();
    if (pick(3) == 0) return pool_[pick(pool_.size())];
    return entry_text(kSecond[pick(std::size(kSecond))]);
  }

  std::mt19937_64 rng_;
  std::vector<std::string> pool_;
};

// Compares the two procedures on one pair of lists; false on a difference.
bool same_outcome(const std::string& bytes) {
  const auto indexed = detail::secondary_code_lookup(bytes.data());
  const auto literal = literal::secondary_code_lookup(bytes.data());
  // The factor alone: the entry point's path, which records no details.
  const std::uint32_t factor = detail::secondary_factor_lookup(bytes.data());
  const std::string normalised(indexed.normalised.data(), indexed.normalised.size());
  EXPECT_EQ(indexed.combined_factor, literal.combined) << shown(bytes);
  EXPECT_EQ(factor, literal.combined) << shown(bytes);
  EXPECT_EQ(shown(normalised), shown(literal.normalised)) << shown(bytes);
  EXPECT_EQ(applied(indexed.selecting_entry), applied(literal.selecting_entry)) << shown(bytes);
  EXPECT_EQ(indexed.combined_after, literal.combined_after) << shown(bytes);
  return indexed.combined_factor == literal.combined && factor == literal.combined &&
         normalised == literal.normalised && indexed.selecting_entry == literal.selecting_entry &&
         indexed.combined_after == literal.combined_after;
}

TEST(SecondaryEquivalence, EveryAdversarialEntryAloneInEachPlace) {
  // Each entry in the first list at entries 1 and 8, with a C6 second code
  // present or absent, and each in the second list next to a C6 code.
  const std::vector<std::string> pool = adversarial_entries();
  ASSERT_GT(pool.size(), 1000u);
  int differences = 0;
  for (const std::string& e : pool) {
    for (int entry : {1, 8})
      for (bool paired : {false, true}) {
        CodeLists c;
        c.first(entry, e);
        if (paired) c.second(3, "9221");
        differences += !same_outcome(c.bytes);
      }
    differences += !same_outcome(CodeLists{}.first(2, "1400").second(6, e).bytes);
    if (differences > 5) break;
  }
  EXPECT_EQ(differences, 0);
}

TEST(SecondaryEquivalence, RandomCodeLists) {
  Generator gen(20260101);
  int differences = 0;
  for (int i = 0; i < 200000 && differences <= 5; ++i) differences += !same_outcome(gen.lists());
  EXPECT_EQ(differences, 0);
}

TEST(SecondaryEquivalence, ClaimsWithManyCategories) {
  // Eight listed codes per claim, so that many categories apply together and
  // the order of the roundings is exercised.
  std::mt19937_64 rng(7);
  std::vector<std::string> codes;
  for (const detail::SecondaryCategory& c : detail::SecondaryCategories)
    for (std::string_view code : c.codes) codes.push_back(entry_text(code));
  int differences = 0;
  for (int i = 0; i < 20000 && differences <= 5; ++i) {
    CodeLists c;
    for (int e = 1; e <= 8; ++e) c.first(e, codes[rng() % codes.size()]);
    if (rng() % 2) c.second(1 + static_cast<int>(rng() % 6), "9228");
    differences += !same_outcome(c.bytes);
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace kvpay::test
