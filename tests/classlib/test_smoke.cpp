#include <gtest/gtest.h>
#include <windows.h>
#include "SysUtils.h"

TEST(Platform, RunsAsWindowsXP) {
    // The test prefix is Windows XP: 5.1 for 32-bit Windows, 5.2 for the
    // 64-bit edition (the prefix of the 64-bit test build).
    SYSTEM_INFO System{};
    GetNativeSystemInfo(&System);
    const bool Windows64 = System.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    EXPECT_EQ(Windows64, sizeof(void*) == 8) << "a 32-bit program in a 64-bit prefix, or the reverse";
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    ASSERT_TRUE(GetVersionExA(&Info));
    EXPECT_EQ(Info.dwPlatformId, 2u);
    EXPECT_EQ(Info.dwMajorVersion, 5u);
    EXPECT_EQ(Info.dwMinorVersion, Windows64 ? 2u : 1u);
}

TEST(Platform, AbortIsSilentException) {
    EXPECT_THROW(Abort(), EAbort);
}
