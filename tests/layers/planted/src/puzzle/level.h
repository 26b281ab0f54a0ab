#pragma once
#include "widgets/button.h"
#include "screens/menu.h"
