#pragma once

// Makes the toolkit's application object when none exists yet, so that
// fonts, images and printers can be used (tests, tools). The program's own
// application object makes it itself.
void EnsureToolkitApplication();
