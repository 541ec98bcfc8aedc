// The built-in papers, the accessors that find a paper in an image, and the
// conversion of paper sizes between units.
#pragma once

#include "driver/common/devmode.h"

inline constexpr int DEFAULT_PAPER_COUNT = 2;
extern const PAPERINFO DefaultPaperTable[DEFAULT_PAPER_COUNT];
// Display name of the free-size paper.
extern const WCHAR FreePaperName[];

// Registered papers plus the free-size paper.
int GetPaperCount(const DEVMODEIMAGE* image);

// Index of a PaperID: 257 gives PaperNum, 258 + n gives n for n up to
// PaperNum + 1, anything else -1. Indexes that name no registered paper
// select the free-size paper in every accessor below.
int GetPaperIndex(const DEVMODEIMAGE* image, int paperId);

// True when `index` names an entry of Papers.
bool IsRegisteredPaperIndex(const DEVMODEIMAGE* image, int index);

// The PaperID of a paper index, the converse of GetPaperIndex: 258 + i for a
// registered paper i, 257 (the free size) for any other index.
SHORT PaperIndexToId(const DEVMODEIMAGE* image, int index);

// The paper an index selects: a registered one, or FreePaper.
const PAPERINFO* PaperAt(const DEVMODEIMAGE* image, int index);

// Copies at most 31 characters of the paper's name (or the free-size name)
// into a 32-character destination and terminates it.
void GetPaperName(const DEVMODEIMAGE* image, int index, WCHAR* dest);

// Width and length of the paper in 0.1 mm.
void GetPaperSize(const DEVMODEIMAGE* image, int index, int* width, int* length);

// Copies the paper PaperID selects.
void GetCurrentPaper(PAPERINFO* dest, const DEVMODEIMAGE* image);

// The dots per inch a paper in dots counts in: the head's density, or the
// page's resolution for a head without one.
int PaperDotDensity(const DEVMODEIMAGE* image);

// Converts the seven size fields in place between 0.1 mm and 0.001 inch, or
// to dots of the image's HeadDensity; a paper in dots is left as it is.
void ConvertPaperUnit(PAPERINFO* paper, const DEVMODEIMAGE* image, int target);

// Brings a paper in any unit to 0.1 mm, dots included (DotsToTenthMm,
// rounded), for callers that need real lengths.
void ConvertPaperToMM(PAPERINFO* paper, const DEVMODEIMAGE* image);

// A single length in `unit` converted to 0.1 mm.
int LengthToMM(int value, int unit, int dpi);
