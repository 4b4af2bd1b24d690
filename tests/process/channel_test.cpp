#include <gtest/gtest.h>

#include "sim_run.h"
TEST(Channel, Smoke) {
  auto r = proc::runSim({}, "{\"t\":\"chk\"}\n");
  EXPECT_EQ(r.replies.size(), 2u);
}
