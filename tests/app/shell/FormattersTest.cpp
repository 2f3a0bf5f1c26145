#include <gtest/gtest.h>

#include "app/shell/Formatters.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// The formatters are made once per process in the user's zone and locale.
TEST(Formatters, FollowTheUsersLocaleAndZone) {
    ScopedEnv zone("TZ", "UTC");
    ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    Date friday = Date::fromSecondsSince1970(1'741'975'200);  // 2025-03-14 18:00 UTC
    EXPECT_EQ(Formatters::time().format(friday), "6:00 PM");
    EXPECT_EQ(Formatters::dayTitle().format(friday), "Friday, March 14");
    EXPECT_EQ(Formatters::weekdayShort().format(friday), "F");
    EXPECT_EQ(Formatters::relative(friday.adding(-300), friday), "5 min. ago");
    Date now = Date::now();
    EXPECT_EQ(Formatters::reminder().format(now).rfind("Today", 0), 0u) << Formatters::reminder().format(now);
}

}  // namespace
}  // namespace brimlet::test
