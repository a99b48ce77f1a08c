// Which keys are held down right now. The mixer panels ask it whether the A of Alt+A is still held
// (a key-state change does not say which key went up). The program asks the framework; tests put a
// source of their own in its place. Message thread.
#pragma once

class KeyStateSource
{
public:
    virtual ~KeyStateSource() = default;

    // A framework key code ('A', or a special key's code).
    virtual bool isKeyCurrentlyDown (int keyCode) const = 0;

    // The framework's own key state; without a display every key is up.
    static const KeyStateSource& framework();
};
