// SdkCameraControl: still resolutions through the camera object's still interface.
#include "camerapane/SdkCameraControl.h"
#include "platform/tesvik/SdkStillCalls.h"

// Passes still-resolution queries and the choice of index to SdkStillCalls together with the
// camera pointer. No state is kept here, indexes and output pointers go on unchecked, and the
// helper's return value reaches the caller unchanged.
int32_t SdkCameraControl::get_StillResolutionNumber()
{
    return SdkStillCalls::Count(m_camera);
}

int32_t SdkCameraControl::get_StillResolution(uint32_t index, int32_t* width, int32_t* height)
{
    return SdkStillCalls::Resolution(m_camera, index, width, height);
}

int32_t SdkCameraControl::get_eStillSize(uint32_t* index)
{
    return SdkStillCalls::GetIndex(m_camera, index);
}

int32_t SdkCameraControl::put_eStillSize(uint32_t index)
{
    return SdkStillCalls::PutIndex(m_camera, index);
}

int32_t SdkCameraControl::get_StillSize(int32_t* width, int32_t* height)
{
    return SdkStillCalls::Size(m_camera, width, height);
}
