// The stored form: the text form in which a form keeps its components and
// their published properties:
//
//     object mainForm: TmainForm
//       Caption = 'Setup'#13#10'of it'
//       object Install1: TInstall
//         InstallTypes = [itFull, itCompact]
//         Font.Name = 'Arial'
//         Items.Strings = ( 'one' 'two' )
//         OnClick = Install1Click
//         Buddy = Other1
//         Data = { 0A1B2C }
//         Columns = < item Width = 80 end >
//       end
//     end
//
// Values: integers (also $hex and negative), floats, identifiers (enumeration
// values, True/False, identifiers of integer properties, component names
// also as Root.Name), quoted strings with '' and #nn characters joined by +,
// sets [a, b], lists ( ... ), {hex} binary data and < item ... end >
// collections. A dotted name (Font.Name) sets a property of a nested object;
// a name that is no published property goes to the object's DefineProperties.
//
// ReadRootComponent reads such a text into an existing root (the form):
//  1. the root's name is set from the first line (its class must match);
//  2. every nested object is created in stored order through the class
//     registry, owned by the root, with csLoading and csReading set, named
//     (which sets the root's published field of that name), given its
//     enclosing object through SetParentComponent, and then its properties
//     are set through their setters in stored order;
//  3. component references are fixed by name once the whole form is read
//     (so a reference may name a component stored later);
//  4. csReading is cleared, and Loaded is called on the root first, then on
//     every created component in creation order; each is loading until its
//     own Loaded clears csLoading. A Loaded may run long and free or make
//     components: one freed before its turn gets no Loaded.
// A malformed form raises EReadError "Line N: ..." naming the line; any
// failure, also one raised by a Loaded, frees the components that this read
// created (exceptions raised by the components' own code pass unchanged).
#pragma once
#include "Classes.h"

// The number of the read whose components are getting their Loaded now (the
// outermost one when reads nest), 0 while none is: each read has its own, so
// that what the components of one read may share while they get their Loaded
// is not taken for another's.
uint64_t StoredFormLoadedRead();

// One value of the stored form.
struct TStoredProp;
struct TStoredValue {
    enum TKind { vkInteger, vkFloat, vkString, vkIdent, vkSet, vkList, vkBinary, vkCollection };
    TKind Kind = vkInteger;
    int Line = 0;
    int64_t Int = 0;
    long double Float = 0;
    String Str;                       // string, identifier (dotted), binary bytes
    std::vector<String> Names;        // set elements
    std::vector<TStoredValue> Items;  // list items
    std::vector<std::vector<TStoredProp>> CollectionItems;
};
struct TStoredProp {
    String Name;   // dotted: "Font.Name"
    int Line = 0;
    TStoredValue Value;
};
struct TStoredObject {
    String Name, ClassName;
    int Line = 0;
    std::vector<TStoredProp> Props;
    std::vector<TStoredObject> Children;
};

// Parses the text form (no components are touched); EReadError "Line N: ..." on a syntax error.
TStoredObject ParseStoredForm(const String& Text);

void ReadRootComponent(TComponent* Root, const String& Text);
void ReadRootComponentFromStream(TComponent* Root, TStream& Stream);   // the rest of the stream
// From an RCDATA resource of Module (nullptr: the program itself); false
// (and nothing read) when the module has no such resource. Its EReadError
// names the resource and the module's file after the line: "Line N: ...
// (stored form NAME in C:\...\Program.exe)".
bool ReadRootComponentFromResource(TComponent* Root, const String& ResourceName, void* Module = nullptr);

// Finds a root other than the one being read, for references such as
// "OtherForm.Button1"; none by default.
using TFindGlobalComponent = std::function<TComponent*(const String& Name)>;
void SetFindGlobalComponent(TFindGlobalComponent Finder);
