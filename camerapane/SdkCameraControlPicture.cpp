// SdkCameraControl: colour adjustments, the negative picture and the focus range.
#include "camerapane/SdkCameraControl.h"

#include <string>

namespace {

using GetInt = int32_t (*)(void*, int32_t*);
using PutInt = int32_t (*)(void*, int32_t);

} // namespace

// Separate get and put entries for each adjustment, so an SDK that lacks just one direction loses
// only that one. Without the export for put_Hue, for example, get_Hue still works and put_Hue
// answers NotImpl.
struct SdkPictureFunctions {
    // The null defaults matter: an entry that has not been bound must read as null, because the
    // Call helpers decide by that whether to call.
    GetInt get_Hue = nullptr, get_Saturation = nullptr, get_Brightness = nullptr;
    GetInt get_Contrast = nullptr, get_Gamma = nullptr, get_Negative = nullptr;
    PutInt put_Hue = nullptr, put_Saturation = nullptr, put_Brightness = nullptr;
    PutInt put_Contrast = nullptr, put_Gamma = nullptr, put_Negative = nullptr;
    // Has its own signature, so it cannot go through the Call helpers and get_AfParam tests it by
    // itself.
    int32_t (*get_AfParam)(void*, AfParam*) = nullptr;
};

std::shared_ptr<const SdkPictureFunctions> BindSdkPictureFunctions(void* library,
                                                                   const std::string& prefix)
{
    // Each name string must be paired with the field of the same meaning. Entries of one direction
    // share a type, so binding "get_Hue" to get_Saturation would compile and silently read the
    // wrong setting.
    auto fn = std::make_shared<SdkPictureFunctions>();
    BindSdkExport(library, prefix, "get_Hue", fn->get_Hue);
    BindSdkExport(library, prefix, "put_Hue", fn->put_Hue);
    BindSdkExport(library, prefix, "get_Saturation", fn->get_Saturation);
    BindSdkExport(library, prefix, "put_Saturation", fn->put_Saturation);
    BindSdkExport(library, prefix, "get_Brightness", fn->get_Brightness);
    BindSdkExport(library, prefix, "put_Brightness", fn->put_Brightness);
    BindSdkExport(library, prefix, "get_Contrast", fn->get_Contrast);
    BindSdkExport(library, prefix, "put_Contrast", fn->put_Contrast);
    BindSdkExport(library, prefix, "get_Gamma", fn->get_Gamma);
    BindSdkExport(library, prefix, "put_Gamma", fn->put_Gamma);
    BindSdkExport(library, prefix, "get_Negative", fn->get_Negative);
    BindSdkExport(library, prefix, "put_Negative", fn->put_Negative);
    BindSdkExport(library, prefix, "get_AfParam", fn->get_AfParam);
    return fn;
}

namespace {

// Common path of the getters. With a null entry value is left untouched, so callers must check the
// result before they use it.
int32_t Call(GetInt fn, void* camera, int32_t* value)
{
    return fn ? fn(camera, value) : CameraResult::NotImpl;
}

// Overload for the setters, chosen by the type of the function pointer and by value being a plain
// integer. The value is passed on unchecked, so any range limit is the SDK's to apply.
int32_t Call(PutInt fn, void* camera, int32_t value)
{
    return fn ? fn(camera, value) : CameraResult::NotImpl;
}

} // namespace

int32_t SdkCameraControl::get_Hue(int32_t* v)
{
    // A null table gives a null entry of type GetInt, so both absent cases end in the one test
    // inside Call. The other getters and setters below follow the same pattern.
    return Call(m_picture ? m_picture->get_Hue : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Hue(int32_t v)
{
    // The conditional has type PutInt here, which selects the setter overload.
    return Call(m_picture ? m_picture->put_Hue : nullptr, m_camera, v);
}
int32_t SdkCameraControl::get_Saturation(int32_t* v)
{
    return Call(m_picture ? m_picture->get_Saturation : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Saturation(int32_t v)
{
    return Call(m_picture ? m_picture->put_Saturation : nullptr, m_camera, v);
}
int32_t SdkCameraControl::get_Brightness(int32_t* v)
{
    return Call(m_picture ? m_picture->get_Brightness : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Brightness(int32_t v)
{
    return Call(m_picture ? m_picture->put_Brightness : nullptr, m_camera, v);
}
int32_t SdkCameraControl::get_Contrast(int32_t* v)
{
    return Call(m_picture ? m_picture->get_Contrast : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Contrast(int32_t v)
{
    return Call(m_picture ? m_picture->put_Contrast : nullptr, m_camera, v);
}
int32_t SdkCameraControl::get_Gamma(int32_t* v)
{
    return Call(m_picture ? m_picture->get_Gamma : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Gamma(int32_t v)
{
    return Call(m_picture ? m_picture->put_Gamma : nullptr, m_camera, v);
}
// The on state is an int32_t like the other adjustments, so it shares their helpers and is not
// reduced to 0 or 1 here.
int32_t SdkCameraControl::get_Negative(int32_t* v)
{
    return Call(m_picture ? m_picture->get_Negative : nullptr, m_camera, v);
}
int32_t SdkCameraControl::put_Negative(int32_t v)
{
    return Call(m_picture ? m_picture->put_Negative : nullptr, m_camera, v);
}
int32_t SdkCameraControl::get_AfParam(AfParam* param)
{
    // Both tests are needed: the table may be null, and a bound table may still lack this entry.
    // param is not written in either case.
    if (!m_picture || !m_picture->get_AfParam)
        return CameraResult::NotImpl;
    return m_picture->get_AfParam(m_camera, param);
}
