// Text, path and separated-list helpers. Plain C++.
#pragma once
#include "SysUtils.h"

class TStrings;

// Text with a backslash appended when it is not empty and does not already
// end with one; an empty text stays empty.
String AddBackslash(const String& Text);
// Text without its last character when that is a backslash (exactly one
// backslash is removed).
String RemoveBackslash(const String& Text);

// Separated lists: "a;b" and "a;b;" have two items, ";" one (empty) item,
// the empty text none.
int CountListItems(const String& Text, char Separator);
// Item N (1-based; N <= 1 gives the first); empty when there is no such item.
String GetListItem(const String& Text, int N, char Separator);
// Clears List and adds the items in order.
void SplitList(const String& Text, char Separator, TStrings* List);

// The part of Text after its first ":"; Text unchanged when it has none
// (a path without a drive is already the path without its drive).
String TextAfterColon(const String& Text);

// Text made usable as a file name: "/" becomes "-"; the characters
// " * : ; < > ? \ | are dropped; everything else is kept.
String MakeValidFileName(const String& Text);

// Path as one argument of a line of a batch file: every "%" doubled, so that
// the command processor reads no variable in it, and the whole in double
// quotes when Quote is set or when it holds a character at which the command
// processor would end the argument or the command (blank, tab, ",", ";",
// "=", "&", "|", "<", ">", "^", "(", ")").
String BatchArgument(const String& Path, bool Quote);
// Path as one argument of a command line that the command processor reads
// (a RunOnce value that names a batch file): in double quotes when it holds
// a blank or one of the characters above. A "%" stays as it is: doubled it
// would name another path there, where only a batch file reads "%%" as "%".
String CommandArgument(const String& Path);
