// A zero-filled GlobalAlloc block freed with its owner, for the settings
// model's temporary buffers (printer data, spooler records). get() is null
// when the allocation failed; a size of 0 still gets a block of one byte.
#pragma once

#include "platform/core/memory.h"
#include "platform/core/wintypes.h"

class GlobalBlock {
public:
    explicit GlobalBlock(SIZE_T size) : mem_(GlobalAlloc(GPTR, size ? size : 1)) {}
    ~GlobalBlock() {
        if (mem_) GlobalFree(mem_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    BYTE* get() const { return static_cast<BYTE*>(mem_); }

private:
    HGLOBAL mem_;
};
