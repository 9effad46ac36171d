/* The network-camera library's exported functions; no source can be opened yet. */
#include <stddef.h>
#include <stdint.h>

/* Presents a C interface whose calls all answer at once with a fixed result and keep no state
   between them. Varnest_Open gives no handle, and the calls that would act on one ignore their
   arguments. Most of them return VARNEST_FAIL, so a caller learns from the result alone that
   nothing happened. Output pointers are not written and callbacks are not called. The visibility
   attribute keeps these names exported even when the library is built with hidden symbols by
   default. */
#define VARNEST_EXPORT __attribute__((visibility("default")))
#define VARNEST_FAIL (-1)

typedef void (*VarnestFrameCallback)(const void* pixels, const void* header, void* context);

/* NULL is the answer for every address, so callers have to test the handle before going on. */
VARNEST_EXPORT void* Varnest_Open(const char* urlOrDevice)
{
    (void)urlOrDevice;
    return NULL;
}
VARNEST_EXPORT int Varnest_PriFlag(uint32_t value, uint32_t mask)
{
    (void)value;
    (void)mask;
    return 0;
}
/* Neither cb nor ctx is kept, so the caller may release the context as soon as this returns. */
VARNEST_EXPORT int Varnest_StartPushMode(void* h, VarnestFrameCallback cb, int reserved, void* ctx)
{
    (void)h;
    (void)cb;
    (void)reserved;
    (void)ctx;
    return VARNEST_FAIL;
}
/* The handle is not looked at, so the NULL from Varnest_Open can be passed here. */
VARNEST_EXPORT void Varnest_Stop(void* h)
{
    (void)h;
}
VARNEST_EXPORT int Varnest_get_Chrome(void* h, int* v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_put_Chrome(void* h, int v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
/* On VARNEST_FAIL *d keeps its previous content; the other getters with output pointers leave them
   alone in the same way. */
VARNEST_EXPORT int Varnest_get_Duration(void* h, int* d)
{
    (void)h;
    (void)d;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_HFlip(void* h, int* v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_put_HFlip(void* h, int v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_VFlip(void* h, int* v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_put_VFlip(void* h, int v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_Negative(void* h, int* v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_put_Negative(void* h, int v)
{
    (void)h;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT const void* Varnest_get_Device(void* record1672, void* h)
{
    (void)record1672;
    (void)h;
    return NULL;
}
VARNEST_EXPORT int Varnest_get_Para(void* h, uint32_t id, int* v)
{
    (void)h;
    (void)id;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_put_Para(void* h, uint32_t id, int v)
{
    (void)h;
    (void)id;
    (void)v;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_Size(void* h, int* w, int* ht)
{
    (void)h;
    (void)w;
    (void)ht;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_CapSize(void* h, int* w, int* ht)
{
    (void)h;
    (void)w;
    (void)ht;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_Size_ById(void* h, uint32_t index, int* w, int* ht)
{
    (void)h;
    (void)index;
    (void)w;
    (void)ht;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_get_Pos(void* h, int* p)
{
    (void)h;
    (void)p;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_Capture(void* h, int reserved, VarnestFrameCallback cb, void* ctx)
{
    (void)h;
    (void)reserved;
    (void)cb;
    (void)ctx;
    return VARNEST_FAIL;
}
/* Answers 0 and not VARNEST_FAIL, with buffer256 left as the caller filled it. */
VARNEST_EXPORT int Varnest_get_Codec(void* h, char* buffer256)
{
    (void)h;
    (void)buffer256;
    return 0;
}
VARNEST_EXPORT int Varnest_Dfc(void* h, void* pixels, int w, int ht)
{
    (void)h;
    (void)pixels;
    (void)w;
    (void)ht;
    return VARNEST_FAIL;
}
VARNEST_EXPORT int Varnest_Step(void* h)
{
    (void)h;
    return VARNEST_FAIL;
}
