#pragma once
// The game's three sounds. Each is rendered from fixed seeds, so the same
// program always writes the same bytes.
#include "dsp.h"

namespace synth {

struct Rendered {
    int rate;
    Buffer samples;  // mono, -1..1
};

// Gear ticks over a soft whir. Periodic: its end runs straight into its start.
Rendered makeRotate();
// A warm two-note heartbeat; starts and ends in silence.
Rendered makeComplete();
// A calm loop; reverb and echo tails wrap round, so the end flows into the start.
Rendered makeMusic();

}  // namespace synth
