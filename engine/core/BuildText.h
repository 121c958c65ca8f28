#pragma once

// The one build identification text of the engine: the product name, the
// build kind and the date and time this file was compiled. The console shows
// it, crash reports and the script export dump write it.
const char* GetBuildText();
