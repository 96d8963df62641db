#pragma once
// How the process's allocator treats the large buffers that page calls bring
// (texts, bodies and replies of megabytes, read and parsed on any thread of
// the task pool).

namespace morvel::shell {

// Once at start-up, before any thread starts. With glibc, a buffer of 1 MiB
// or more is mapped for itself and unmapped when it is freed. glibc's own
// default starts there too but raises that size to the largest buffer freed
// so far (up to 32 MiB), after which such buffers come from the heap of the
// thread that made them and stay there once freed: a burst of large calls
// spread over the pool's threads then left a heap of tens of megabytes per
// thread behind. A fixed size also keeps glibc's trimming of each heap's free
// top at its default, and the threads share two heaps. Elsewhere the system
// allocator already gives large blocks back when they are freed, and this
// does nothing.
void give_large_blocks_back_when_freed();

}  // namespace morvel::shell
