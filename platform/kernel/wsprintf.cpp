#include "wsprintf.h"
