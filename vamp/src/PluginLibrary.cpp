// The entry point Vamp hosts look up in ryvbeat-vamp.so.
#include <vamp-sdk/PluginAdapter.h>

#include "BeatsPlugin.h"
#include "OnsetsPlugin.h"

// Hands the host the plug-in at each index: 0 gives beats, 1 gives onsets, and any other index or
// an API version below 1 gives null; each adapter is built once, at first call.
extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor*
vampGetPluginDescriptor(unsigned int version, unsigned int index)
{
    if (version < 1)
        return nullptr;
    static Vamp::PluginAdapter<CBeatsPlugin> beats;
    static Vamp::PluginAdapter<COnsetsPlugin> onsets;
    switch (index)
    {
    case 0:
        return beats.getDescriptor();
    case 1:
        return onsets.getDescriptor();
    default:
        return nullptr;
    }
}
