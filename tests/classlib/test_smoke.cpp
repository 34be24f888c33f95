#include <gtest/gtest.h>
#include <windows.h>
#include "SysUtils.h"

TEST(Platform, RunsAsWindowsXP) {
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    ASSERT_TRUE(GetVersionExA(&Info));
    EXPECT_EQ(Info.dwPlatformId, 2u);
    EXPECT_EQ(Info.dwMajorVersion, 5u);
    EXPECT_EQ(Info.dwMinorVersion, 1u);
}

TEST(Platform, AbortIsSilentException) {
    EXPECT_THROW(Abort(), EAbort);
}
