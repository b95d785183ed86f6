// The literal base class: its negation flag.
#include "grounder/engine/interfaces.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace engine_test {
namespace {

TEST(LiteralBase, NegationFlagStartsFalseAndIsCopied) {
  GrounderFixture f;
  StubAtom a(&f.grounder, "a");
  EXPECT_FALSE(a.isNeg());
  a.setNeg(true);
  std::unique_ptr<Literal> copy(a.clone());
  EXPECT_TRUE(copy->isNeg());
  a.setNeg(false);
  EXPECT_TRUE(copy->isNeg());
}

}  // namespace
}  // namespace engine_test
