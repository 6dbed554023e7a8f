#include "ryvBEATDemo/MainAppWindow.h"

#include "ryvBEATDemo/MainComponent.h"

MainAppWindow::MainAppWindow()
    : juce::DocumentWindow(getAppNameVersion(), juce::Colour(0xffd3d3d3), juce::DocumentWindow::allButtons,
                           true)
{
    centreWithSize(250, 150);
    setVisible(true);
    setResizable(false, false);
    setUsingNativeTitleBar(true);
    // The window keeps its size; the content fills it.
    setContentOwned(new MainComponent(), false);
}

void MainAppWindow::closeButtonPressed()
{
    if (auto* pApp = juce::JUCEApplicationBase::getInstance())
        pApp->systemRequestedQuit();
}

juce::String MainAppWindow::getAppNameVersion()
{
    return "ryvBEAT Demo";
}
