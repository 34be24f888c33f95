// Helpers of the archive tests: a private temporary folder, files of known
// bytes and dates, and the Windows names of the build's fixtures.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysUtils.h"
#include "../tree_support.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

// A Unix path as Wine sees it through drive Z:.
inline std::string WinPath(const std::string& Unix) {
    std::string P = "Z:" + Unix;
    for (char& C : P)
        if (C == '/') C = '\\';
    return P;
}

inline std::string FixturePath(const char* Name) { return WinPath(ARCHIVE_FIXTURE_DIR) + "\\" + Name; }

using testtree::RemoveTree;

// A folder of this test program's own under the temporary folder, emptied
// at the start and removed at the end of each test.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char Buf[MAX_PATH];
        GetTempPathA(MAX_PATH, Buf);
        const ::testing::TestInfo* T = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = std::string(Buf) + "archive_" + T->test_suite_name() + "_" + T->name();
        for (char& C : Dir)
            if (C == '/') C = '_';
        RemoveTree(Dir);
        CreateDirectoryA(Dir.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(Dir); }
    std::string Path(const std::string& Name) const { return Dir + "\\" + Name; }
    std::string Dir;
};

inline void WriteBytes(const std::string& Path, const Bytes& Data) {
    HANDLE H = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE) << Path;
    DWORD N = 0;
    if (!Data.empty()) WriteFile(H, Data.data(), static_cast<DWORD>(Data.size()), &N, nullptr);
    CloseHandle(H);
    ASSERT_EQ(N, Data.size()) << Path;
}

inline Bytes ReadBytes(const std::string& Path) {
    Bytes Data;
    HANDLE H = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return Data;
    DWORD Size = GetFileSize(H, nullptr), N = 0;
    Data.resize(Size);
    if (Size) ReadFile(H, Data.data(), Size, &N, nullptr);
    CloseHandle(H);
    Data.resize(N);
    return Data;
}

inline bool Exists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Deterministic bytes: Kind 0 random, 1 text-like (compressible), 2 mixed.
inline Bytes Sample(size_t N, uint32_t Seed, int Kind = 2) {
    static const char* const Words[] = {"archive ", "volume ", "header ", "entry ", "setup ", "the ", "of ", "\r\n"};
    Bytes V;
    V.reserve(N);
    uint32_t X = Seed * 2654435761u + 1;
    auto Next = [&] { return X = X * 1103515245u + 12345u; };
    while (V.size() < N) {
        bool Text = Kind == 1 || (Kind == 2 && (V.size() / 3000) % 2 == 0);
        if (Text) {
            for (const char* P = Words[(Next() >> 16) % 8]; *P && V.size() < N; ++P) V.push_back(uint8_t(*P));
        } else {
            V.push_back(static_cast<uint8_t>(Next() >> 24));
        }
    }
    return V;
}

// The DOS date-time (local) of a file's last write, or -1.
inline int32_t DosAge(const std::string& Path) { return FileAge(Path); }

// The date form of a DOS date-time, rounded to a double (x87 arithmetic
// would otherwise hand back extra precision).
inline double DateOf(int32_t Dos) {
    volatile double V = FileDateToDateTime(Dos);
    return V;
}

// Sets a file's last write to a local date-time.
inline void SetLocalTime(const std::string& Path, int Y, int Mo, int D, int H, int Mi, int S, int Ms = 0) {
    SYSTEMTIME St{};
    St.wYear = static_cast<WORD>(Y);
    St.wMonth = static_cast<WORD>(Mo);
    St.wDay = static_cast<WORD>(D);
    St.wHour = static_cast<WORD>(H);
    St.wMinute = static_cast<WORD>(Mi);
    St.wSecond = static_cast<WORD>(S);
    St.wMilliseconds = static_cast<WORD>(Ms);
    FILETIME Local, Utc;
    SystemTimeToFileTime(&St, &Local);
    LocalFileTimeToFileTime(&Local, &Utc);
    HANDLE Hd = CreateFileA(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(Hd, INVALID_HANDLE_VALUE) << Path;
    SetFileTime(Hd, nullptr, nullptr, &Utc);
    CloseHandle(Hd);
}

// Runs F and returns the message of the Exception it raises ("" when none).
template <class F>
std::string MessageOf(F&& Fn) {
    try {
        Fn();
    } catch (Exception& E) {
        return E.Message;
    }
    return std::string();
}

}  // namespace archive_test
