#include "win32/Error.h"

// GetLastError and SetLastError live with the file calls (File.cpp), which
// keep the thread's last error number; one definition serves every topic.
