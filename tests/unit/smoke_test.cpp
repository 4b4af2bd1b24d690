#include "fixture.h"
TEST_F(SimTest, Smoke) {
  line(R"({"t":"mv","x":1,"y":2})");
  ASSERT_EQ(events().size(), 1u);
}
