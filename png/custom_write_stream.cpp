#include "png/custom_write_stream.h"
