// Binds the 24 functions of the network-camera library.
#include "app/VarnestApi.h"

namespace {

// Fn is deduced from the field passed in, so the cast takes the type that VarnestApi declares.
// Nothing compares that type with the library's real signature; a wrong declaration shows only
// when the function is called.
template <class Fn>
void Bind(const LoadedLibrary& library, const char* name, Fn& pointer)
{
    // The lookup's result is stored unchecked.
    pointer = reinterpret_cast<Fn>(FindLibrarySymbol(library, name));
}

} // namespace

bool BindVarnest(const QString& fileName, const QString& programFolder, VarnestApi& api,
                 QString& fatalMessage)
{
    // Clearing first means a failed load leaves every function pointer null and none from an
    // earlier library.
    api = VarnestApi{};
    api.library = LoadLibraryBesideProgram(fileName, programFolder);
    if (!api.library) {
        fatalMessage = LibraryMissingMessage(fileName);
        return false;
    }
    const LoadedLibrary& lib = api.library;
    // Each exported name is paired with its field by hand. Swapping two of the same type, such as
    // get_HFlip and get_VFlip, would still compile.
    Bind(lib, "Varnest_Open", api.Open);
    Bind(lib, "Varnest_PriFlag", api.PriFlag);
    Bind(lib, "Varnest_StartPushMode", api.StartPushMode);
    Bind(lib, "Varnest_Stop", api.Stop);
    Bind(lib, "Varnest_get_Chrome", api.get_Chrome);
    Bind(lib, "Varnest_put_Chrome", api.put_Chrome);
    Bind(lib, "Varnest_get_Duration", api.get_Duration);
    Bind(lib, "Varnest_get_HFlip", api.get_HFlip);
    Bind(lib, "Varnest_put_HFlip", api.put_HFlip);
    Bind(lib, "Varnest_get_VFlip", api.get_VFlip);
    Bind(lib, "Varnest_put_VFlip", api.put_VFlip);
    Bind(lib, "Varnest_get_Negative", api.get_Negative);
    Bind(lib, "Varnest_put_Negative", api.put_Negative);
    Bind(lib, "Varnest_get_Device", api.get_Device);
    Bind(lib, "Varnest_get_Para", api.get_Para);
    Bind(lib, "Varnest_put_Para", api.put_Para);
    Bind(lib, "Varnest_get_Size", api.get_Size);
    Bind(lib, "Varnest_get_CapSize", api.get_CapSize);
    Bind(lib, "Varnest_get_Pos", api.get_Pos);
    Bind(lib, "Varnest_Capture", api.Capture);
    Bind(lib, "Varnest_get_Codec", api.get_Codec);
    Bind(lib, "Varnest_Dfc", api.Dfc);
    Bind(lib, "Varnest_Step", api.Step);
    Bind(lib, "Varnest_get_Size_ById", api.get_Size_ById);
    // True says only that the library was loaded, not that each name was found.
    return true;
}
