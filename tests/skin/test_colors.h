// The system colours the skin tests resolve with (a desktop's classic light scheme).
#pragma once

#include "colour.h"

inline TColor TestColors(int index)
{
    switch (index) {
    case COLOR_BTNFACE: return 0xF0F0F0;
    case COLOR_BTNSHADOW: return 0xA0A0A0;
    case COLOR_3DLIGHT: return 0xE3E3E3;
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_HIGHLIGHT: return RGBColor(0x33, 0x99, 0xFF);
    case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;
    case COLOR_GRAYTEXT: return 0x6D6D6D;
    case COLOR_APPWORKSPACE: return 0xABABAB;
    case COLOR_WINDOWTEXT: return 0x000000;
    default: return 0;
    }
}

