#pragma once
// Component binding and state dialogs of the parameter framework.
#include "ControllableToolbox/ButtonListeners.h"
#include "ControllableToolbox/CombinedTextEditorListener.h"
#include "ControllableToolbox/ComboBoxListeners.h"
#include "ControllableToolbox/ControllableComponentConnector.h"
#include "ControllableToolbox/ControllableStateGui.h"
#include "ControllableToolbox/ControllableStateSerializer.h"
#include "ControllableToolbox/KeyboardFocusWorkaroundListener.h"
#include "ControllableToolbox/LabelListeners.h"
#include "ControllableToolbox/SliderListeners.h"
