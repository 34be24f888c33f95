// Fuzz target: the stored-form text reader. Every input is parsed, and then
// read into a root whose components have a property of every kind the
// reader sets. What must hold for every input:
//  - the parse ends with a result or with EReadError "Line N: ...";
//  - reading into the root ends the same way, and a failed read leaves no
//    component behind and the root no longer loading;
//  - no other exception comes out: the components here raise none of their
//    own but the class library's component errors (a Name that is not valid).
#include <cstdio>
#include <cstdlib>

#include "StoredForm.h"
#include "TypInfo.h"

namespace {

KIT_ENUM(TFzMode, fmIdle, fmBusy, fmDone)
using TFzModes = TSet<TFzMode>;

class TFzFont : public TPersistent {
    KIT_CLASS(TFzFont, TPersistent)
public:
    String FName;
    int FSize = 10;
};
KIT_REGISTER_CLASS(TFzFont) {
    R.Prop("Name", &TFzFont::FName);
    R.Prop("Size", &TFzFont::FSize, 10);
}

class TFzColumn : public TCollectionItem {
    KIT_CLASS(TFzColumn, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    String FTitle;
    int FWidth = 50;
};
KIT_REGISTER_CLASS(TFzColumn) {
    R.Prop("Title", &TFzColumn::FTitle);
    R.Prop("Width", &TFzColumn::FWidth, 50);
}

class TFzWidget : public TComponent {
    KIT_CLASS(TFzWidget, TComponent)
public:
    explicit TFzWidget(TComponent* AOwner) : TComponent(AOwner) {}
    ~TFzWidget() override {
        FLines->Free();
        FFont->Free();
        FColumns->Free();
    }
    TFzWidget* GetBuddy() const { return FBuddy; }
    void SetBuddy(TFzWidget* V) { FBuddy = V; }
    TStrings* GetLines() const { return FLines; }
    void SetLines(TStrings* V) { FLines->Assign(V); }
    TFzFont* GetFont() const { return FFont; }
    void SetParentComponent(TComponent* Value) override { FParent = Value; }
    TComponent* GetParentComponent() const override { return FParent; }
    bool HasParent() const override { return true; }
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineProperty("UniqueID", [this](TReader& R) { FUniqueID = R.ReadInteger(); });
        Filer->DefineProperty("Pairs", [this](TReader& R) {
            R.ReadListBegin();
            while (!R.EndOfList()) FPairs.push_back(R.ReadString() + "=" + R.ReadIdent());
            R.ReadListEnd();
        });
        Filer->DefineBinaryProperty("Data", [this](TStream& S) {
            FData.resize(static_cast<size_t>(S.GetSize()));
            S.ReadBuffer(FData.data(), static_cast<int32_t>(FData.size()));
        });
    }

    int FCount = 0;
    double FRatio = 0;
    bool FOn = false;
    TFzMode FMode = fmIdle;
    TFzModes FModes;
    int FColor = 0;
    String FCaption;
    TFzWidget* FBuddy = nullptr;
    TStringList* FLines = New<TStringList>();
    TFzFont* FFont = New<TFzFont>();
    TCollection* FColumns = New<TCollection>(TFzColumn::StaticClass());
    TNotifyEvent FOnClick;
    TComponent* FParent = nullptr;
    int64_t FUniqueID = -1;
    std::vector<String> FPairs;
    String FData;
};

const TIdentToInt ColorIdents = MakeIdentToInt({{"clRed", 0xFF}, {"clBlue", 0xFF0000}});

KIT_REGISTER_CLASS(TFzWidget) {
    R.Prop("Count", &TFzWidget::FCount, 0);
    R.Prop("Ratio", &TFzWidget::FRatio);
    R.Prop("On", &TFzWidget::FOn, false);
    R.Prop("Mode", &TFzWidget::FMode, fmIdle);
    R.Prop("Modes", &TFzWidget::FModes, TFzModes{});
    R.Prop("Color", &TFzWidget::FColor, 0).Idents(ColorIdents);
    R.Prop("Caption", &TFzWidget::FCaption);
    R.Prop("Buddy", &TFzWidget::GetBuddy, &TFzWidget::SetBuddy);
    R.Prop("Lines", &TFzWidget::GetLines, &TFzWidget::SetLines);
    R.Prop("Font", &TFzWidget::GetFont);
    R.Prop("Columns", &TFzWidget::FColumns);
    R.Prop("OnClick", &TFzWidget::FOnClick);
}

class TFzForm : public TComponent {
    KIT_CLASS(TFzForm, TComponent)
public:
    explicit TFzForm(TComponent* AOwner) : TComponent(AOwner) {}
    TFzWidget* Widget1 = nullptr;
    String FCaption;
    void WidgetClick(TObject*) {}
};
KIT_REGISTER_CLASS(TFzForm) {
    R.Prop("Caption", &TFzForm::FCaption);
    R.Method("WidgetClick", &TFzForm::WidgetClick);
    R.Field("Widget1", &TFzForm::Widget1);
}

[[noreturn]] void Broken(const char* What, const String& Message) {
    std::fprintf(stderr, "invariant broken: %s: %s\n", What, Message.c_str());
    std::abort();
}

bool NamesALine(const String& Message) { return Message.rfind("Line ", 0) == 0 && Message.find(": ") != String::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const String Text(reinterpret_cast<const char*>(Data), Size);
    try {
        ParseStoredForm(Text);
    } catch (EReadError& E) {
        if (!NamesALine(E.Message)) Broken("parse error without its line", E.Message);
    } catch (Exception& E) {
        Broken("parse raised another exception", E.Message);
    }

    // The project's forms name their own classes; the root here is TFzForm,
    // so the root line is taken over for it and the rest is read as stored.
    String AsFzForm = Text;
    const size_t Colon = AsFzForm.find(':');
    const size_t EndOfLine = AsFzForm.find('\n');
    if (Colon != String::npos && EndOfLine != String::npos && Colon < EndOfLine)
        AsFzForm = "object FzForm: TFzForm" + AsFzForm.substr(EndOfLine);
    TFzForm* Form = New<TFzForm>(nullptr);
    static const bool Verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    String Failure;
    try {
        ReadRootComponent(Form, AsFzForm);
        if (Verbose) std::fprintf(stderr, "read: %d components\n", Form->GetComponentCount());
    } catch (EReadError& E) {
        if (!NamesALine(E.Message)) Broken("read error without its line", E.Message);
        Failure = E.Message;
    } catch (EComponentError& E) {
        Failure = E.Message;   // raised by a component's own code (its Name): passed on unchanged
    } catch (Exception& E) {
        Broken("read raised another exception", E.Message);
    }
    if (!Failure.empty()) {
        if (Verbose) std::fprintf(stderr, "read: %s\n", Failure.c_str());
        if (Form->GetComponentCount() != 0) Broken("a failed read left components", Failure);
        if (Form->IsLoading()) Broken("a failed read left the root loading", Failure);
        if (Form->Widget1) Broken("a failed read left a field set", Failure);
    }
    Form->Free();
    return 0;
}
