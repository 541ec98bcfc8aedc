// The glyphs of the window system's text, drawn from faces of its own.
#pragma once

#include "platform/ui/gdistate.h"

namespace qx::ui::detail {

// Draws a character's glyph in its cell of the canvas: rendered in one bit
// with its em `emWidth` pixels wide and `emHeight` high, its origin on the
// cell's left edge at row `baseline`, in `color`, clipped to the cell. The
// glyph comes from IPAGothic, else (a character that face lacks) from
// DejaVu Sans; false when neither has the character or neither face can be
// had, and nothing is drawn.
bool DrawGlyph(Canvas& canvas, const RECT& cell, int baseline, int emWidth, int emHeight, char16_t ch,
               COLORREF color);

}  // namespace qx::ui::detail
