// Queued text at page output: every text item becomes rotation, position,
// expansion, spacing, numbering, font selection and text commands, a
// barcode, a raw command or a file's contents.
#pragma once

#include "driver/render/fonts/fontmodule.h"
#include "platform/core/wintypes.h"

struct PDEV;

// Every used item of text queues 0-99, in order (missing queues skipped).
void WriteQueuedText(PDEV* pdev);

void WriteDeviceText(PDEV* pdev, TEXTITEM* item);
void WriteBarcodeFontText(PDEV* pdev, const TEXTITEM* item);
void WriteControlFontText(PDEV* pdev, const TEXTITEM* item);
void WriteTextPerChar(PDEV* pdev, const TEXTITEM* item);

// Character codes: a single byte, or a double-byte character with its first
// byte in the low half (as the code maps hold them).
LONG GetCharWidthDots(const FONTMODULE* module, LONG cellWidth, WORD fontId, WORD code);
BOOL IsCharInFont(const FONTMODULE* module, WORD fontId, const BYTE* bytes);
void AdvanceByCharWidth(const FONTMODULE* module, WORD fontId, LONG* x, LONG* y, int direction, int pitchMode,
                        LONG cellWidth, WORD code);
