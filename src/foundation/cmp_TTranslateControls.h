// A label and a bitmap button that name their text by number: the
// translator takes their caption from the target language's entry with
// that GLID (a GLID of 0 translates them by text like any control, a
// negative one leaves them alone).
#pragma once
#include <cstdint>

#include "Buttons.h"
#include "StdCtrls.h"

class TTranslateLabel : public TLabel {
    KIT_CLASS(TTranslateLabel, TLabel)
public:
    explicit TTranslateLabel(TComponent* AOwner) : TLabel(AOwner) {}
    int32_t GetGLID() const { return FGLID; }
    void SetGLID(int32_t Value) { FGLID = Value; }

private:
    int32_t FGLID = 0;
};

class TTranslateBitBtn : public TBitBtn {
    KIT_CLASS(TTranslateBitBtn, TBitBtn)
public:
    explicit TTranslateBitBtn(TComponent* AOwner) : TBitBtn(AOwner) {}
    int32_t GetGLID() const { return FGLID; }
    void SetGLID(int32_t Value) { FGLID = Value; }

private:
    int32_t FGLID = 0;
};
