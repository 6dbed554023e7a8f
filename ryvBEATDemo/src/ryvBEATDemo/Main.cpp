// Entry point of the demonstration application.
#include "ryvBEATDemo/BareXServerSupport.h"
#include "ryvBEATDemo/RyvBEATDemoApplication.h"

JUCE_CREATE_APPLICATION_DEFINE(ryvBEATDemoApplication)

int main(int argc, char* argv[])
{
    ensureWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
