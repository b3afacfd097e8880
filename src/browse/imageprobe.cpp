#include "imageprobe.h"
