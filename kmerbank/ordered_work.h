#pragma once
// Work items made ahead by a team of threads and taken in their order by the
// calling thread, for as long as the items need: the k-mers of the blocks of
// a map for the store step, the chunks of the hash table file for its
// writing.
#include <omp.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kmerbank {

/// Items 0..count-1: the other threads of a team of team threads make them,
/// at most rooms of them ahead of the one being taken, each into room
/// item % rooms by make(item, room); the calling thread takes each in order
/// by take(item, room), and makes an item itself when no other thread has
/// started it yet (with a team of one it makes them all). A thread that
/// waits sleeps. take may end the run; make must not.
template <typename Make, typename Take>
void ordered_work(int64_t count, int64_t rooms, int team, Make make, Take take) {
    std::mutex lock;
    std::condition_variable made, taken;
    int64_t next = 0;                                              // the next item to make
    int64_t done = 0;                                              // items taken
    std::vector<int64_t> in_room(static_cast<size_t>(rooms), -1);  // the item made into each room
#pragma omp parallel num_threads(team)
    {
        if (omp_get_thread_num() != 0) {
            for (;;) {
                int64_t item;
                {
                    std::unique_lock<std::mutex> g(lock);
                    taken.wait(g, [&] { return next >= count || next < done + rooms; });
                    if (next >= count) break;
                    item = next++;
                }
                make(item, item % rooms);
                {
                    std::lock_guard<std::mutex> g(lock);
                    in_room[static_cast<size_t>(item % rooms)] = item;
                }
                made.notify_one();
            }
        } else {
            for (int64_t item = 0; item < count; ++item) {
                const int64_t room = item % rooms;
                bool mine = false;
                {
                    std::unique_lock<std::mutex> g(lock);
                    made.wait(g, [&] { return in_room[static_cast<size_t>(room)] == item || next == item; });
                    if (in_room[static_cast<size_t>(room)] != item) {
                        next = item + 1;
                        mine = true;
                    }
                }
                if (mine) make(item, room);
                take(item, room);
                {
                    std::lock_guard<std::mutex> g(lock);
                    done = item + 1;
                }
                // The room taken lets one more item be made: one thread is
                // woken, not all of them, whose waking would hold this one
                // up on a busy machine.
                taken.notify_one();
            }
            taken.notify_all();  // every item is taken: the team ends
        }
    }
}

}  // namespace kmerbank
