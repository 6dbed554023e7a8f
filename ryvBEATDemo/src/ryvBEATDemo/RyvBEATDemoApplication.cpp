#include "ryvBEATDemo/RyvBEATDemoApplication.h"

#include "ControllableLib/api/ParameterType.h"

ryvBEATDemoApplication::~ryvBEATDemoApplication()
{
    jassert(m_pMainWindow == nullptr); // shutdown deletes the window
}

void ryvBEATDemoApplication::initialise(const juce::String&)
{
    // Parameters may only be created once their types' timers run.
    kxoControllableAPI::ParameterType::initTimersForAllTypes();
    m_pMainWindow = std::make_unique<MainAppWindow>();
}

void ryvBEATDemoApplication::shutdown()
{
    kxoControllableAPI::ParameterType::stopTimersForAllTypes();
    m_pMainWindow = nullptr;
}
