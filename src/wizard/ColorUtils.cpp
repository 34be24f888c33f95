/*
 * Mixes and grades colours one channel at a time, with red in the lowest byte. The colour depth,
 * measured once, steers BlendColors.
 */
#include "ColorUtils.h"

#include <windows.h>

#include "SysUtils.h"

namespace {
bool MeasureHighColorDisplay() {
    HDC DC = GetDC(nullptr);
    // Without a screen context the display counts as high colour.
    if (!DC) return true;
    const int Bits = GetDeviceCaps(DC, BITSPIXEL) * GetDeviceCaps(DC, PLANES);
    ReleaseDC(nullptr, DC);
    return Bits > 8;
}

int Red(uint32_t C) { return C & 0xFF; }
int Green(uint32_t C) { return (C >> 8) & 0xFF; }
int Blue(uint32_t C) { return (C >> 16) & 0xFF; }

int MixChannel(int From, int To, int Percent) {
    // From 200 to 100 at 25 percent gives 200 - 25 = 175.
    return From + static_cast<int>(Round(static_cast<long double>(Percent) * (To - From) / 100));
}
}  // namespace

// This is set during start-up, so another unit's static initialiser may still read false.
bool HighColorDisplay = MeasureHighColorDisplay();

TColor BlendColors(TColor First, TColor Second, uint8_t Percent) {
    int P = Percent;
    if (!HighColorDisplay) P = (P / 50) * 2;
    if (P >= 100) return Second;
    if (P == 0) return First;
    // System colours are resolved first, since they hold an index and not channels.
    const uint32_t C1 = static_cast<uint32_t>(ColorToRGB(First));
    const uint32_t C2 = static_cast<uint32_t>(ColorToRGB(Second));
    const int R = MixChannel(Red(C1), Red(C2), P);
    const int G = MixChannel(Green(C1), Green(C2), P);
    const int B = MixChannel(Blue(C1), Blue(C2), P);
    return static_cast<TColor>(R | (G << 8) | (B << 16));
}

TColor DarkenColor(TColor Color, uint8_t Percent) { return BlendColors(Color, clBlack, Percent); }

TColor GreyLevel(TColor Color) {
    const uint32_t C = static_cast<uint32_t>(ColorToRGB(Color));
    const int G = static_cast<int>(Round(static_cast<long double>(20 * Red(C) + 50 * Green(C) + 30 * Blue(C)) / 100));
    return static_cast<TColor>(G | (G << 8) | (G << 16));
}

// Red 200, green 100, blue 50 give grey 105, which counts as light.
bool IsLightColor(TColor Color) { return (static_cast<uint32_t>(GreyLevel(Color)) & 0xFF) >= 96; }
