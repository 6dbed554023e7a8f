// Entry point of the demonstration application.
#include "ryvBEATDemo/RyvBEATDemoApplication.h"

START_JUCE_APPLICATION(ryvBEATDemoApplication)
