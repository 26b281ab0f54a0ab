#pragma once
#include "assets/library.h"
