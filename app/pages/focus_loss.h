// Runs an action whenever a field loses the keyboard focus, the moment at
// which the pages pad their fixed-width hexadecimal fields.
#pragma once

#include <functional>

class QWidget;

// `action` runs after every focus loss of `field` for as long as the field
// lives.
void WhenFocusLeaves(QWidget* field, std::function<void()> action);
