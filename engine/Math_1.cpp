#include "Math_1.h"
