/*
 * Registers GLID as a property of both controls, with 0 as default.
 */
#include "cmp_TTranslateControls.h"

KIT_REGISTER_CLASS(TTranslateLabel) {
    R.Prop("GLID", &TTranslateLabel::GetGLID, &TTranslateLabel::SetGLID, 0);
}

KIT_REGISTER_CLASS(TTranslateBitBtn) {
    R.Prop("GLID", &TTranslateBitBtn::GetGLID, &TTranslateBitBtn::SetGLID, 0);
}
