// Colour helpers: the display's colour depth, measured once at start-up, and
// blends of two colours.
#pragma once
#include <cstdint>

#include "Graphics.h"

// The display has more than 8 bits per pixel.
extern bool HighColorDisplay;

// Mixes Percent (0..255) of Second into First, channel by channel, rounding
// halves to even. 0 gives First and 100 or more gives Second, both unchanged
// (a system colour stays a system colour). On a display of 8 bits or fewer the
// percentage is first coarsened to (Percent div 50) x 2.
TColor BlendColors(TColor First, TColor Second, uint8_t Percent);
TColor DarkenColor(TColor Color, uint8_t Percent);
// The grey of the same brightness: round((20 R + 50 G + 30 B) / 100).
TColor GreyLevel(TColor Color);
// The grey level is 96 or more.
bool IsLightColor(TColor Color);
