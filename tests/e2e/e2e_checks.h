// Checks that the end-to-end tests share, read from outside the program.
#pragma once
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "WinDriver.h"
#include "e2e_support.h"

namespace e2e {

// The start-menu folder Menu holds exactly the shortcuts Links, each
// starting its file below Destination from that file's folder, with the
// product's name as its argument where it takes one.
template <size_t N>
void ExpectShortcuts(const std::string& Menu, const std::string& Destination, const Shortcut (&Links)[N],
                     const std::string& Product) {
    EXPECT_EQ(FilesUnder(Menu).size(), N);
    for (const Shortcut& S : Links) {
        SCOPED_TRACE(S.Link);
        const windriver::LinkInfo L = windriver::ReadShellLink(Menu + "\\" + S.Link);
        ASSERT_TRUE(L.Ok) << "no shortcut " << Menu << "\\" << S.Link;
        const std::string Target = Destination + "\\" + S.Target;
        EXPECT_EQ(UpperCase(L.Target), UpperCase(Target));
        EXPECT_EQ(L.Arguments, S.ProductArgument ? Product : "");
        EXPECT_EQ(UpperCase(L.WorkingDir), UpperCase(FolderOf(Target)));
    }
}

}  // namespace e2e
