#include "resizemath.h"
