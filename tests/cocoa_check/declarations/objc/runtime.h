// GCC's runtime header defines object_getClass inline by reading the class
// pointer through `id`, which clang in the gnustep runtime mode refuses under
// ARC. Its definition is renamed and typed on the plain struct, and the name
// is then declared as an ordinary function. Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif
#define object_getClass(unused) morvel_gcc_object_getClass(struct objc_object* object)
#include_next <objc/runtime.h>
#undef object_getClass
#ifdef __cplusplus
extern "C" {
#endif
Class object_getClass(id object);
#ifdef __cplusplus
}
#endif
