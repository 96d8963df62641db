// The blocks runtime header that GNUstep's headers include and Debian lacks:
// declarations only (nothing is linked). Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif
#ifdef __cplusplus
extern "C" {
#endif
void* _Block_copy(const void* block);
void _Block_release(const void* block);
#ifdef __cplusplus
}
#endif
#define Block_copy(block) ((__typeof(block))_Block_copy((const void*)(block)))
#define Block_release(block) _Block_release((const void*)(block))
