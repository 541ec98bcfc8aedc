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
void WriteTextPerChar(PDEV* pdev, const TEXTITEM* item);

