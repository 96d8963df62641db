// The part of Network.framework that the Cocoa backend uses (the path
// monitor's C API), declared from Apple's headers (path_monitor.h, path.h):
// declarations only, each with the macOS version that introduced it. Under
// Objective-C the framework's objects are Objective-C objects that ARC keeps
// (NW_OBJECT_DECL), as declared here. Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#import <Foundation/Foundation.h>

#include "dispatch/dispatch.h"

// nw_path_t (macOS 10.14): NW_OBJECT_DECL(nw_path)
@protocol OS_nw_path <NSObject>
@end
typedef NSObject<OS_nw_path>* nw_path_t;

// nw_path_monitor_t (macOS 10.14): NW_OBJECT_DECL(nw_path_monitor)
@protocol OS_nw_path_monitor <NSObject>
@end
typedef NSObject<OS_nw_path_monitor>* nw_path_monitor_t;

// nw_path_status_t (macOS 10.14); only the constant the backend uses
// (invalid 0, unsatisfied 2 and satisfiable 3 are the others).
typedef enum {
  nw_path_status_satisfied MORVEL_SINCE(10.14) = 1,
} nw_path_status_t;

// nw_path_monitor_update_handler_t (macOS 10.14)
typedef void (^nw_path_monitor_update_handler_t)(nw_path_t path);

#ifdef __cplusplus
extern "C" {
#endif
// nw_path_monitor_create (NW_RETURNS_RETAINED)
nw_path_monitor_t nw_path_monitor_create(void) MORVEL_SINCE(10.14);
// nw_path_monitor_set_queue
void nw_path_monitor_set_queue(nw_path_monitor_t monitor, dispatch_queue_t queue) MORVEL_SINCE(10.14);
// nw_path_monitor_set_update_handler
void nw_path_monitor_set_update_handler(nw_path_monitor_t monitor,
                                        nw_path_monitor_update_handler_t update_handler) MORVEL_SINCE(10.14);
// nw_path_monitor_start
void nw_path_monitor_start(nw_path_monitor_t monitor) MORVEL_SINCE(10.14);
// nw_path_monitor_cancel
void nw_path_monitor_cancel(nw_path_monitor_t monitor) MORVEL_SINCE(10.14);
// nw_path_get_status
nw_path_status_t nw_path_get_status(nw_path_t path) MORVEL_SINCE(10.14);
#ifdef __cplusplus
}
#endif
