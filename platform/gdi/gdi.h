// Everything of GDI a program uses.
#pragma once

#include "bitmap.h"
#include "color.h"
#include "dc.h"
#include "draw.h"
#include "font.h"
#include "font_types.h"
#include "gdi_types.h"
#include "png.h"
#include "screen.h"
#include "surface.h"
#include "text.h"
#include "text_draw.h"
