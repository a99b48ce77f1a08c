#include "editor/KeyStateSource.h"

#include "widgets/MainDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class FrameworkKeyState : public KeyStateSource
{
public:
    bool isKeyCurrentlyDown (int keyCode) const override
    {
        // The framework reads the key map of the display's connection: without one there is none.
        if (!MainDisplay::getUserArea().has_value())
            return false;

        return juce::KeyPress::isKeyCurrentlyDown (keyCode);
    }
};
} // namespace

const KeyStateSource& KeyStateSource::framework()
{
    static const FrameworkKeyState state;
    return state;
}
