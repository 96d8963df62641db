// The part of libdispatch that the Cocoa backend uses, declared from Apple's
// documentation: declarations only, each with the macOS version that
// introduced it. (On macOS the SDK's own header is found instead.) Never on a
// macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

// dispatch_queue_t and dispatch_block_t (macOS 10.6), the types the functions take.
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef void (^dispatch_block_t)(void);
// dispatch_time_t (macOS 10.6): nanoseconds on the system's clock; DISPATCH_TIME_NOW is now.
typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)

#ifdef __cplusplus
extern "C" {
#endif
// dispatch_get_main_queue
dispatch_queue_t dispatch_get_main_queue(void) MORVEL_SINCE(10.6);
// dispatch_async
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) MORVEL_SINCE(10.6);
// dispatch_get_global_queue (the identifier is a quality-of-service class or a
// priority; 0 is the default priority)
dispatch_queue_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags) MORVEL_SINCE(10.6);
// dispatch_time
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) MORVEL_SINCE(10.6);
// dispatch_after
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) MORVEL_SINCE(10.6);
#ifdef __cplusplus
}
#endif
