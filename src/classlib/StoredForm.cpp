#include "StoredForm.h"

// ---------------------------------------------------------------------------
// TReader

static String LineText(int Line) { return "Line " + std::to_string(Line) + ": "; }

TReader::TReader(const TStoredValue& Value, TComponent* Root, TComponent* Owner)
    : FValue(&Value), FRoot(Root), FOwner(Owner) {}

int TReader::GetLine() const { return FValue->Line; }

void TReader::Error(const String& Message) const { throw EReadError(LineText(GetLine()) + Message); }

const TStoredValue& TReader::Next() {
    if (!FLists.empty()) {
        auto& [List, Pos] = FLists.back();
        if (Pos >= List->Items.size()) Error("Unexpected end of list");
        return List->Items[Pos++];
    }
    if (FDone) Error("No more values to read");
    FDone = true;
    return *FValue;
}

int64_t TReader::ReadInteger() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkInteger) throw EReadError(LineText(V.Line) + "Integer value expected");
    return V.Int;
}

bool TReader::ReadBoolean() {
    const TStoredValue& V = Next();
    if (V.Kind == TStoredValue::vkIdent) {
        if (CompareTextLocale(V.Str, "True") == 0) return true;
        if (CompareTextLocale(V.Str, "False") == 0) return false;
    }
    throw EReadError(LineText(V.Line) + "Boolean value expected");
}

long double TReader::ReadFloat() {
    const TStoredValue& V = Next();
    if (V.Kind == TStoredValue::vkFloat) return V.Float;
    if (V.Kind == TStoredValue::vkInteger) return static_cast<long double>(V.Int);
    throw EReadError(LineText(V.Line) + "Number expected");
}

String TReader::ReadString() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkString) throw EReadError(LineText(V.Line) + "String expected");
    return V.Str;
}

String TReader::ReadIdent() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkIdent) throw EReadError(LineText(V.Line) + "Identifier expected");
    return V.Str;
}

void TReader::ReadListBegin() {
    const TStoredValue& V = Next();
    if (V.Kind != TStoredValue::vkList) throw EReadError(LineText(V.Line) + "List expected");
    FLists.emplace_back(&V, 0);
}

bool TReader::EndOfList() {
    if (FLists.empty()) return true;
    return FLists.back().second >= FLists.back().first->Items.size();
}

void TReader::ReadListEnd() {
    if (FLists.empty()) Error("No list is open");
    if (!EndOfList()) Error("End of list expected");
    FLists.pop_back();
}

TStoredObject ParseStoredForm(const String& Text) { throw EReadError("Stored forms cannot be read yet"); }
void ReadRootComponent(TComponent* Root, const String& Text) { ParseStoredForm(Text); }
void ReadRootComponentFromStream(TComponent* Root, TStream& Stream) { throw EReadError("Stored forms cannot be read yet"); }
bool ReadRootComponentFromResource(TComponent* Root, const String& ResourceName, void* Module) { return false; }
void SetFindGlobalComponent(TFindGlobalComponent Finder) {}
