// A folder tree removed with everything below it, read-only files too: the
// test programs and the benchmarks clear their work folders with it.
#pragma once
#include <windows.h>

#include <string>

namespace testtree {

inline void RemoveTree(const std::string& Dir) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H != INVALID_HANDLE_VALUE) {
        do {
            const std::string N = F.cFileName;
            if (N == "." || N == "..") continue;
            const std::string P = Dir + "\\" + N;
            if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(P);
            } else {
                SetFileAttributesA(P.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(P.c_str());
            }
        } while (FindNextFileA(H, &F));
        FindClose(H);
    }
    RemoveDirectoryA(Dir.c_str());
}

}  // namespace testtree
