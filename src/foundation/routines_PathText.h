// Path and batch-file text that the setup program and the uninstall program
// share: the plain form of a full path, and the lines of a batch file that
// wait for a program's file to be free before they erase it. Plain C++ over
// the standard library's strings, without the class library, so that the
// uninstall program (a program of its own) compiles it in as it is.
#pragma once
#include <string>
#include <vector>

// The full, plain form of Path: "/" read as "\", no empty parts (doubled
// separators), no "." parts, each ".." part taking away the part before it
// (never the drive's or the share's root), the trailing dots and blanks of
// every part taken away, and no backslash at the end but that of a drive's
// root ("C:\"). The prefixes "\\?\" and "\\.\" before a drive and "\\?\UNC\"
// before a share are taken off. False, with Plain empty, for a path that
// is not full: one without a drive and root ("C:\...") or a share
// ("\\server\share..."), such as "dir\file", "\dir" or "C:dir", or a
// device's ("\\.\PIPE\x").
bool PlainPath(const std::string& Path, std::string& Plain);

// The lines of a batch file that erase File (given as the batch argument
// that names it) and, while it is still there because its program has not
// ended yet, try again about once a second, Tries times in all, before the
// lines that follow them. The command processor of the 95 family
// (COMMAND.COM) waits with CHOICE, that of the NT family (CMD.EXE) with PING.
std::vector<std::string> EraseWhenFreeLines(const std::string& File, bool Family95, int Tries);
