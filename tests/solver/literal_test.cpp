// Plain data of the solver: literal encoding, reasons, PodVector growth and
// the program-wide random generator.
#include <gtest/gtest.h>

#include <vector>

#include "solver/constraint.h"
#include "solver/literal.h"
#include "solver/pod_vector.h"
#include "solver/random.h"

namespace Plenk {
namespace {

TEST(Literal, EncodingOfVariablesSignsAndWatchIndex) {
  EXPECT_EQ(posLit(5), 20u);
  EXPECT_EQ(negLit(5), 22u);
  EXPECT_EQ(varOf(negLit(5)), 5u);
  EXPECT_EQ(varOf(negLit(5) | markBit), 5u);
  EXPECT_TRUE(isNegative(negLit(3)));
  EXPECT_FALSE(isNegative(posLit(3)));
  // The complement clears the mark bit.
  EXPECT_EQ(complement(posLit(5) | markBit), negLit(5));
  EXPECT_EQ(complement(negLit(5)), posLit(5));
  // The two literals of a variable have adjacent watch lists.
  EXPECT_EQ(watchIndex(posLit(5)), 10u);
  EXPECT_EQ(watchIndex(negLit(5)), 11u);
  EXPECT_EQ(watchIndex(negLit(5) | markBit), 11u);
  EXPECT_EQ(trueValue(posLit(2)), value_true);
  EXPECT_EQ(trueValue(negLit(2)), value_false);
  EXPECT_EQ(falseValue(posLit(2)), value_false);
  EXPECT_EQ(falseValue(negLit(2)), value_true);
}

class ReasonRecorder : public Constraint {
 public:
  PropResult propagate(const Literal&, uint32_t&, Solver&) override { return PropResult(); }
  void reason(const Literal& p, LitVec& out) override {
    asked = p;
    out.push_back(posLit(9));
  }
  ConstraintType type() const override { return CT_STATIC; }
  Literal asked = 0;
};

TEST(Antecedent, TagsAndReasonLiterals) {
  EXPECT_TRUE(Antecedent().isNull());

  LitVec out;
  Antecedent bin(negLit(7) | markBit);
  EXPECT_EQ(bin.tag(), Antecedent::BINARY);
  bin.reason(posLit(1), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], negLit(7));

  // A second literal with bit 31 set shares bit 32 with the first literal's
  // mark bit; both read back unchanged.
  const Literal high = 0x80000000u | negLit(3);
  Antecedent ter(posLit(12), high);
  EXPECT_EQ(ter.tag(), Antecedent::TERNARY);
  EXPECT_EQ(ter.asUint(),
            (static_cast<uint64_t>(posLit(12)) << 32) + (static_cast<uint64_t>(high) << 1) + 3);
  out.clear();
  ter.reason(posLit(1), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], posLit(12));
  EXPECT_EQ(out[1], high);

  // The whole pointer is kept, high bits included.
  ReasonRecorder c;
  Antecedent con(&c);
  EXPECT_EQ(con.tag(), Antecedent::CONSTRAINT);
  EXPECT_EQ(con.constraint(), &c);
  EXPECT_EQ(con.kindMask(), 1u);
  EXPECT_EQ(bin.kindMask(), 2u);
  EXPECT_EQ(ter.kindMask(), 4u);
  out.clear();
  con.reason(negLit(4), out);
  EXPECT_EQ(c.asked, negLit(4));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], posLit(9));
}

TEST(PodVector, PushBackGrowth) {
  struct Case {
    uint32_t size;
    uint32_t capacityAfterPush;
  };
  // max(size + 1, 4, trunc(1.5 x size)) when full.
  const Case cases[] = {{0, 4}, {2, 4}, {4, 6}, {6, 9}, {9, 13}, {13, 19}};
  for (const Case& c : cases) {
    PodVector<int> v;
    v.reserve(c.size);
    for (uint32_t i = 0; i != c.size; ++i) v.push_back(static_cast<int>(i));
    ASSERT_EQ(v.capacity(), c.size);
    v.push_back(-1);
    EXPECT_EQ(v.capacity(), c.capacityAfterPush) << "size " << c.size;
    for (uint32_t i = 0; i != c.size; ++i) EXPECT_EQ(v[i], static_cast<int>(i));
    EXPECT_EQ(v.back(), -1);
  }
}

TEST(PodVector, GrowReserveAssignInsertErase) {
  PodVector<int> v;
  v.grow(3);
  EXPECT_EQ(v.capacity(), 4u);
  v.grow(3);
  EXPECT_EQ(v.capacity(), 4u);
  v.reserve(10);
  EXPECT_EQ(v.capacity(), 10u);
  v.resize(5, 7);
  EXPECT_EQ(v.size(), 5u);
  EXPECT_EQ(v[4], 7);

  const int src[] = {1, 2, 3};
  PodVector<int> w;
  w.assign(src, src + 3);
  EXPECT_EQ(w.capacity(), 3u);
  w.insert(w.begin() + 1, src, src + 2);  // reallocates to exactly 5
  EXPECT_EQ(w.capacity(), 5u);
  EXPECT_EQ(std::vector<int>(w.begin(), w.end()), (std::vector<int>{1, 1, 2, 2, 3}));
  w.erase(w.begin(), w.begin() + 2);
  EXPECT_EQ(std::vector<int>(w.begin(), w.end()), (std::vector<int>{2, 2, 3}));

  PodVector<int> copy(w);
  EXPECT_EQ(copy.capacity(), 3u);
  copy[0] = 9;
  EXPECT_EQ(w[0], 2);

  // Pushing an element of the vector itself while it reallocates.
  PodVector<int> self;
  self.push_back(42);
  for (int i = 0; i < 20; ++i) self.push_back(self[0]);
  EXPECT_EQ(self.back(), 42);
}

// Buffers of a megabyte or more grow in place of a copy where the platform
// maps them; contents and capacities are those of any buffer, also across
// the limit in both directions.
TEST(PodVector, LargeBuffersKeepTheirContentsAsTheyGrowAndShrink) {
  constexpr uint32_t large = (1u << 20) / sizeof(uint32_t);
  PodVector<uint32_t> v;
  for (uint32_t i = 0; i != 3 * large; ++i) v.push_back(i * 7);
  for (uint32_t i = 0; i != v.size(); ++i) ASSERT_EQ(v[i], i * 7) << i;
  const uint32_t extra[] = {1, 2, 3};
  v.insert(v.begin() + 5, extra, extra + 3);
  EXPECT_EQ(v[5], 1u);
  EXPECT_EQ(v[8], 5u * 7);
  EXPECT_EQ(v.back(), (3 * large - 1) * 7);
  PodVector<uint32_t> copy(v);
  EXPECT_EQ(copy.size(), v.size());
  EXPECT_EQ(copy[large], v[large]);
  PodVector<uint32_t> small(extra, extra + 3);
  small.assign(v.begin(), v.end());  // small to large
  EXPECT_EQ(small.size(), v.size());
  v.assign(extra, extra + 3);  // keeps its large buffer
  EXPECT_EQ(v.size(), 3u);
  PodVector<uint32_t> moved(std::move(small));
  moved.reserve(moved.capacity() * 2);
  EXPECT_EQ(moved[3 * large], (3 * large - 3) * 7);
  PodVector<uint32_t> tiny;
  tiny.push_back(4);
  moved.swap(tiny);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(tiny.size(), 3 * large + 3);
}

TEST(PodVector, VectorsOfVectorsMoveTheirBuffersOnce) {
  // Under AddressSanitizer a shared or leaked buffer shows here.
  PodVector<PodVector<int>> outer;
  for (int i = 0; i != 50; ++i) {
    outer.push_back(PodVector<int>());
    for (int k = 0; k <= i; ++k) outer.back().push_back(k);
  }
  outer.erase(outer.begin() + 3, outer.begin() + 10);
  PodVector<int> extra(3, 5);
  outer.insert(outer.begin(), &extra, &extra + 1);
  EXPECT_EQ(outer.size(), 44u);
  EXPECT_EQ(outer[0].size(), 3u);
  EXPECT_EQ(outer[1].size(), 1u);
  EXPECT_EQ(outer[4].size(), 11u);
  outer.resize(2);
  PodVector<PodVector<int>> moved(std::move(outer));
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_TRUE(outer.empty());
}

TEST(Random, SequenceOfTheDefaultSeed) {
  uint32_t saved = randomSeed;
  randomSeed = 1;
  const uint32_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (uint32_t e : expected) EXPECT_EQ(randomDraw(), e);
  randomSeed = 1;
  // trunc(max x 41 / 32768); the product does not overflow.
  EXPECT_EQ(randomNumber(1000), 1u);
  randomSeed = 1;
  EXPECT_EQ(randomNumber(0xffffffffu), static_cast<uint32_t>((0xffffffffull * 41) / 32768));
  randomSeed = saved;
}

TEST(Random, ShuffleDrawsOncePerStep) {
  uint32_t saved = randomSeed;
  randomSeed = 1;
  int v[4] = {0, 1, 2, 3};
  randomShuffle(v, 4);
  // Draws 41, 18467, 6334 give j = 0, 1, 0 for i = 1, 2, 3.
  EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{3, 2, 0, 1}));
  randomSeed = saved;
}

}  // namespace
}  // namespace Plenk
