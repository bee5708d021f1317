// The search's memory is mostly a few large tables, built one after another
// and given back once they have served. Given back to the allocator, they
// would stay with the program: a table built later could not reuse the room
// of many small pieces, and the allocator serves later large blocks from its
// own store once it has seen large blocks freed. These two ask it to give
// such memory back to the system, so that the program never holds much more
// than the tables it keeps. They change nothing but the memory the program
// holds, and do nothing where the allocator offers no such request. It can
// also be asked how much it has handed out, for the tables to size
// themselves by.
#pragma once

#include <cstddef>

// Large blocks come straight from the system and go back to it when freed,
// whatever blocks were freed before. Called once, before the search.
void give_back_large_blocks();

// Gives the room of freed small blocks back to the system. Called after
// large tables of small blocks are given back.
void give_back_freed_memory();

// The bytes the allocator has handed out and not had back (the blocks in
// use, small and large), or 0 where it cannot tell.
std::size_t bytes_in_use();

// Gives the pages wholly within [begin, end) of a block back to the system,
// the block staying the program's: for a large table read through once and
// then freed. Whatever the program reads there afterwards is zero.
void give_back_pages(const void* begin, const void* end);

// Whether give_back_pages gives pages back, or leaves them be. The tests
// build tables both ways; the program leaves it as it is.
void allow_giving_back_pages(bool allow);
