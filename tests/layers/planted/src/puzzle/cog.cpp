#include "puzzle/cog.h"
#include <SDL.h>
