#include "ZVContract.h"
