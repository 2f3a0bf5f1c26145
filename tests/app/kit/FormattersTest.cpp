#include <gtest/gtest.h>

#include "app/kit/Formatters.h"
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
    // The relative form reads the real clock: a check that straddled
    // midnight is made again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Date now = Date::now();
        std::string text = Formatters::reminder().format(now);
        if (Formatters::dayTitle().format(now) != Formatters::dayTitle().format(Date::now())) continue;
        EXPECT_EQ(text.rfind("Today", 0), 0u) << text;
        break;
    }
}

}  // namespace
}  // namespace brimlet::test
