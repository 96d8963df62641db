// The part of the dynamic loader's interface that the Cocoa backend uses,
// declared from Apple's documentation: declarations only, each with the macOS
// version that introduced it. (On macOS the SDK's own header is found
// instead.) Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// _NSGetExecutablePath: the path of the running executable; 0 when it fits in
// *bufsize bytes, else -1 with the size it needs in *bufsize.
int _NSGetExecutablePath(char* buf, uint32_t* bufsize) MORVEL_SINCE(10.2);

#ifdef __cplusplus
}
#endif
