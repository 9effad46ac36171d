// CSonyCmos: fan switching and the status register of the Sony-type device classes.
#include "sdk/device/CSonyCmos.h"

namespace pelmora {

HRESULT CSonyCmos::WriteFan(uint16_t speed)
{
    Sleep(20);
    if (speed != 0)
        return Registers().WriteReg(0xB000, 0);
    HRESULT hr = SelectPage(0, 0x2700);
    if (Failed(hr))
        return hr;
    Sleep(20);
    hr = Registers().WriteReg(0xE000, 0);
    if (Failed(hr))
        return hr;
    Sleep(20);
    hr = Registers().WriteReg(0xF000, 0);
    return Failed(hr) ? hr : HrOk;
}

int32_t CSonyCmos::ReadStatusRegister()
{
    return ReadSonyReg(0x7200);
}

} // namespace pelmora
