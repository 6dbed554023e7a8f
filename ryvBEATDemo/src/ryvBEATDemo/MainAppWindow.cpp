/*
 * Builds the single document window around a MainComponent, either a default one or one handed in,
 * and turns its close button into an application quit request.
 */
#include "ryvBEATDemo/MainAppWindow.h"

#include "ryvBEATDemo/MainComponent.h"

MainAppWindow::MainAppWindow() : MainAppWindow(std::make_unique<MainComponent>()) {}

MainAppWindow::MainAppWindow(std::unique_ptr<MainComponent> pContent)
    : juce::DocumentWindow(getAppNameVersion(), juce::Colour(0xffd3d3d3), juce::DocumentWindow::allButtons,
                           true)
{
    centreWithSize(250, 150);
    setVisible(true);
    setResizable(false, false);
    setUsingNativeTitleBar(true);
    // The window keeps its size; the content fills it.
    setContentOwned(pContent.release(), false);
}

void MainAppWindow::closeButtonPressed()
{
    // There is no application instance when the window is built outside one, so the close button
    // then does nothing.
    if (auto* pApp = juce::JUCEApplicationBase::getInstance())
        pApp->systemRequestedQuit();
}

MainComponent* MainAppWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*>(getContentComponent());
}

juce::String MainAppWindow::getAppNameVersion()
{
    return "ryvBEAT Demo";
}
