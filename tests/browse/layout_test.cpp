#include "browse_fixture.h"

using namespace vok;
using namespace vok::browse_testing;

TEST_F(GridTest, Dump) {
  makeTable(20);
  p.keys().at([&] { std::cout << p.dump(); });
  p.keys().type(key::kF3);
  EXPECT_EQ(browse(), 0);
}
