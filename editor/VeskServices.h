#pragma once

// Hands the processor what it takes from the layers above it: the startup
// files ("default.start", "bgcolour") its constructor applies, and the
// instrument's editor. Call once before the first processor is built.
void installVeskServices();
