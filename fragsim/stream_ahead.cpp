// The refilling of a stream's buffer.
#include "fragsim/stream_ahead.h"

#include <cstring>

#include "fragsim/stream_blocks.h"

namespace fragsim {

void stream_ahead::refill() {
    const int32_t kept = end_ - next_;
    std::memmove(buffer_, buffer_ + next_, sizeof(int32_t) * static_cast<size_t>(kept));
    next_ = 0;
    end_ = kept;
    // At most max_ahead values are kept, so the new block is long enough for
    // the lanes and the buffer then shows at least max_ahead.
    produce_block(state_, buffer_ + end_, capacity - end_);
    end_ = capacity;
}

}  // namespace fragsim
