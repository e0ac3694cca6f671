// The main window's frame, menus, commands and the About box.
#include "AppFixture.h"
