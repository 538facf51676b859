/*
 * Defines the one TScreen object that the global Screen pointer refers to.
 */
#include "platform/classlib/Screen.h"

namespace {
TScreen TheScreen;
}

TScreen* Screen = &TheScreen;
