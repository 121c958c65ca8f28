#include "Server/Quest.h"
