// The text queues: captured items are placed in the first free slot, or
// joined with the items they continue or that continue them.
//
// Both searches look for the first used item, in queue order, of the same
// kind on the same line as the other end of the item. An index of each
// module's items by kind and line (of their first and of their last cell)
// names the candidates in queue order, so a page of n items costs O(n)
// rather than O(n^2). The index is checked against the queues' counts and
// addresses on every call and rebuilt from the queues when they were changed
// behind its back (a new page, a slot freed by hand); a candidate is always
// tested on the item itself, so an entry that grew stale only costs a look.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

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

// The kind of an item and one of its lines: only items that agree in all of
// it can join. Items of other directions never join and have no line.
using LineKey = std::tuple<WORD, WORD, WORD, WORD, WORD, WORD, SHORT>;

bool HasLine(const TEXTITEM& item) {
    return item.Direction == 0 || item.Direction == 900 || item.Direction == 1800 || item.Direction == 2700;
}

LineKey KeyOf(const TEXTITEM& item, SHORT x, SHORT y) {
    const SHORT line = (item.Direction == 900 || item.Direction == 2700) ? x : y;
    return {item.Direction, item.Angle, item.CharWidth, item.CharHeight, item.Simulation, item.FontId, line};
}
LineKey FirstKey(const TEXTITEM& item) { return KeyOf(item, item.FirstX, item.FirstY); }
LineKey LastKey(const TEXTITEM& item) { return KeyOf(item, item.LastX, item.LastY); }

// Slot positions (queue * TEXTQUEUE_ITEMS + slot), ascending, by line.
using Positions = std::map<LineKey, std::vector<int>>;

struct LINEINDEX {
    Positions ByFirst;   // items by the line of their first cell
    Positions ByLast;    // and of their last cell
    int Used = 0;        // items the index was told of
    std::array<const TEXTQUEUE*, TEXTQUEUE_COUNT> Queues{};
};

std::mutex g_indexLock;
std::map<const FONTMODULE*, LINEINDEX>& Indexes() {
    static std::map<const FONTMODULE*, LINEINDEX> indexes;
    return indexes;
}

void AddPosition(Positions& positions, const LineKey& key, int at) {
    std::vector<int>& list = positions[key];
    auto it = std::lower_bound(list.begin(), list.end(), at);
    if (it == list.end() || *it != at) list.insert(it, at);
}

void AddItem(LINEINDEX& index, const TEXTITEM& item, int at) {
    if (!HasLine(item)) return;
    AddPosition(index.ByFirst, FirstKey(item), at);
    AddPosition(index.ByLast, LastKey(item), at);
}

// The module's index, rebuilt from the queues unless it knows them as they are.
LINEINDEX& IndexOf(const FONTMODULE* module) {
    LINEINDEX& index = Indexes()[module];
    int used = 0;
    bool same = true;
    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        const TEXTQUEUE* queue = GetTextQueue(module, q);
        same = same && queue == index.Queues[q];
        if (queue != nullptr) used += queue->Count;
    }
    if (same && used == index.Used) return index;
    index = LINEINDEX{};
    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        const TEXTQUEUE* queue = GetTextQueue(module, q);
        index.Queues[q] = queue;
        if (queue == nullptr) continue;
        index.Used += queue->Count;
        for (int i = 0; i < TEXTQUEUE_ITEMS; ++i)
            if (queue->Items[i].ByteCount != 0) AddItem(index, queue->Items[i], q * TEXTQUEUE_ITEMS + i);
    }
    return index;
}

// The first used item, other than `self`, among the candidates that `match`
// accepts; as the walk over the queues in order, up to the first that does
// not exist, would find it.
template <class Match>
SLOT FindItem(FONTMODULE* module, const Positions& positions, const LineKey& key, const TEXTITEM* self,
              Match match) {
    auto it = positions.find(key);
    if (it == positions.end()) return SLOT{nullptr, nullptr};
    int walked = 0;   // queues known to exist
    for (int at : it->second) {
        const int q = at / TEXTQUEUE_ITEMS;
        for (; walked <= q; ++walked)
            if (GetTextQueue(module, walked) == nullptr) return SLOT{nullptr, nullptr};
        TEXTQUEUE* queue = GetTextQueue(module, q);
        TEXTITEM& item = queue->Items[at % TEXTQUEUE_ITEMS];
        if (&item != self && item.ByteCount != 0 && match(item)) return SLOT{queue, &item};
    }
    return SLOT{nullptr, nullptr};
}

int PositionOf(FONTMODULE* module, const SLOT& slot) {
    for (int q = 0; q < TEXTQUEUE_COUNT; ++q)
        if (GetTextQueue(module, q) == slot.Queue)
            return q * TEXTQUEUE_ITEMS + static_cast<int>(slot.Item - slot.Queue->Items);
    return -1;
}

}  // namespace

void ForgetTextQueueIndex(const FONTMODULE* module) {
    std::lock_guard<std::mutex> lock(g_indexLock);
    Indexes().erase(module);
}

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

    std::lock_guard<std::mutex> lock(g_indexLock);
    LINEINDEX& index = IndexOf(module);
    const bool lined = HasLine(*item);

    // An item this one continues takes it in: it ends on the line ours starts.
    SLOT joined{nullptr, nullptr};
    if (lined)
        joined = FindItem(module, index.ByLast, FirstKey(*item), nullptr,
                          [&](const TEXTITEM& e) { return ContinuesItem(e, *item, tolerance); });
    if (joined.Item != nullptr) {
        AddTextToItem(joined.Item, *item);
        AddItem(index, *joined.Item, PositionOf(module, joined));
    }
    TEXTITEM* ours = joined.Item != nullptr ? joined.Item : item;

    // An item that continues ours is appended, and the whole takes its slot.
    SLOT next{nullptr, nullptr};
    if (lined)
        next = FindItem(module, index.ByFirst, LastKey(*ours), ours,
                        [&](const TEXTITEM& e) { return ContinuesItem(*ours, e, tolerance); });
    if (next.Item != nullptr) {
        AddTextToItem(ours, *next.Item);
        std::memcpy(next.Item, ours, sizeof(TEXTITEM));
        AddItem(index, *next.Item, PositionOf(module, next));
        if (joined.Item != nullptr) {
            joined.Item->ByteCount = 0;
            --joined.Queue->Count;
            --index.Used;
        }
        return 1;
    }
    if (joined.Item != nullptr) return 1;

    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        TEXTQUEUE* queue = GetTextQueue(module, q);
        if (queue == nullptr) {
            if (!LoadTextQueue(module, q, TEXTQUEUE_ALLOC)) return 0;
            queue = GetTextQueue(module, q);
            index.Queues[q] = queue;
        }
        if (queue->Count >= TEXTQUEUE_ITEMS) continue;
        for (int i = 0; i < TEXTQUEUE_ITEMS; ++i) {
            TEXTITEM& slot = queue->Items[i];
            if (slot.ByteCount == 0) {
                std::memcpy(&slot, item, sizeof(TEXTITEM));
                ++queue->Count;
                ++index.Used;
                AddItem(index, slot, q * TEXTQUEUE_ITEMS + i);
                return 1;
            }
        }
    }
    return 0;  // a full page
}
