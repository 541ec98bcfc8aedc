// The text queues: captured items are placed in the first free slot, or
// joined with the items they continue or that continue them.
#include <algorithm>
#include <cstring>

#include "driver/render/fonts/devfont_tables.h"
#include "driver/render/fonts/textcapture.h"

namespace {

// Whether a piece starting at `to` continues one ending at `from`: on one
// line, 0 to `tolerance` dots further along the direction. Only the four
// directions join.
bool Continues(LONG fromX, LONG fromY, LONG toX, LONG toY, int direction, WORD tolerance) {
    bool sameLine = false;
    switch (direction) {
    case 0:
    case 1800: sameLine = toY == fromY; break;
    case 900:
    case 2700: sameLine = toX == fromX; break;
    default: return false;
    }
    return sameLine && static_cast<WORD>(DistanceAlong(fromX, fromY, toX, toY, direction)) <= tolerance;
}

bool SameKind(const TEXTITEM& a, const TEXTITEM& b) {
    return a.Direction == b.Direction && a.Angle == b.Angle && a.CharWidth == b.CharWidth &&
           a.CharHeight == b.CharHeight && a.Simulation == b.Simulation && a.FontId == b.FontId;
}

bool ContinuesItem(const TEXTITEM& first, const TEXTITEM& next, WORD tolerance) {
    return SameKind(first, next) &&
           Continues(first.LastX, first.LastY, next.FirstX, next.FirstY, first.Direction, tolerance);
}

// A byte position where a character starts (its character is recorded there).
bool StartsCharacter(const TEXTITEM& item, int at) { return at >= item.ByteCount || item.Chars[at] != 0; }

int LastCharacterStart(const TEXTITEM& item) {
    int at = item.ByteCount - 1;
    while (at > 0 && item.Chars[at] == 0) --at;
    return std::max(at, 0);
}

struct SLOT {
    TEXTQUEUE* Queue;
    TEXTITEM* Item;
};

// The first used item, other than `self`, that `match` accepts; queues are
// walked in order up to the first that does not exist.
template <class Match>
SLOT FindItem(FONTMODULE* module, const TEXTITEM* self, Match match) {
    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        TEXTQUEUE* queue = GetTextQueue(module, q);
        if (queue == nullptr) break;
        for (TEXTITEM& item : queue->Items)
            if (&item != self && item.ByteCount != 0 && match(item)) return SLOT{queue, &item};
    }
    return SLOT{nullptr, nullptr};
}

}  // namespace

void AddTextToItem(TEXTITEM* item, const TEXTITEM& piece) {
    int n = std::min<int>(piece.ByteCount, TEXTITEM_BYTES_MAX - item->ByteCount);
    while (n > 0 && !StartsCharacter(piece, n)) --n;   // whole characters only
    if (n <= 0) return;
    const int at = item->ByteCount;
    if (at > 0)
        item->Advances[LastCharacterStart(*item)] += static_cast<SHORT>(
            DistanceAlong(item->LastX, item->LastY, piece.FirstX, piece.FirstY, item->Direction));
    std::memcpy(item->Text + at, piece.Text, static_cast<size_t>(n));
    std::memcpy(item->Chars + at, piece.Chars, static_cast<size_t>(n) * sizeof(WORD));
    std::memcpy(item->Advances + at, piece.Advances, static_cast<size_t>(n) * sizeof(SHORT));
    item->LastX = piece.LastX;
    item->LastY = piece.LastY;
    item->ByteCount = static_cast<WORD>(at + n);
}

int QueueTextItem(FONTMODULE* module, TEXTITEM* item) {
    // The font's extra height lies above the cell.
    FONTATTR attr{};
    if (GetFontAttr(module, &attr, item->FontId) && attr.Height != 0) {
        const LONG d = (LONG{item->CharHeight} * attr.ExtraHeight + attr.Height - 1) / attr.Height;
        item->CharHeight = static_cast<WORD>(item->CharHeight + d);
        // The extra height lies above the cell: the cell starts d further back
        // across the line.
        auto shift = [&](SHORT* x, SHORT* y) {
            switch (item->Angle) {
            case 0: *y = static_cast<SHORT>(*y - d); break;
            case 900: *x = static_cast<SHORT>(*x - d); break;
            case 1800: *y = static_cast<SHORT>(*y + d); break;
            case 2700: *x = static_cast<SHORT>(*x + d); break;
            default: break;
            }
        };
        shift(&item->FirstX, &item->FirstY);
        shift(&item->LastX, &item->LastY);
    }
    const WORD tolerance = static_cast<WORD>((item->CharWidth + 1) / 2 + item->CharHeight + 2);

    // An item this one continues takes it in.
    SLOT joined = FindItem(module, nullptr, [&](const TEXTITEM& e) { return ContinuesItem(e, *item, tolerance); });
    if (joined.Item != nullptr) AddTextToItem(joined.Item, *item);
    TEXTITEM* ours = joined.Item != nullptr ? joined.Item : item;

    // An item that continues ours is appended, and the whole takes its slot.
    SLOT next = FindItem(module, ours, [&](const TEXTITEM& e) { return ContinuesItem(*ours, e, tolerance); });
    if (next.Item != nullptr) {
        AddTextToItem(ours, *next.Item);
        std::memcpy(next.Item, ours, sizeof(TEXTITEM));
        if (joined.Item != nullptr) {
            joined.Item->ByteCount = 0;
            --joined.Queue->Count;
        }
        return 1;
    }
    if (joined.Item != nullptr) return 1;

    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        TEXTQUEUE* queue = GetTextQueue(module, q);
        if (queue == nullptr) {
            if (!LoadTextQueue(module, q, TEXTQUEUE_ALLOC)) return 0;
            queue = GetTextQueue(module, q);
        }
        if (queue->Count >= TEXTQUEUE_ITEMS) continue;
        for (TEXTITEM& slot : queue->Items)
            if (slot.ByteCount == 0) {
                std::memcpy(&slot, item, sizeof(TEXTITEM));
                ++queue->Count;
                return 1;
            }
    }
    return 0;  // a full page
}
