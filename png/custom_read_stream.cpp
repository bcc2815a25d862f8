#include "png/custom_read_stream.h"
