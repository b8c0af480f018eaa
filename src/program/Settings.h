#pragma once

// The plate's size, position and appearance kept under
// HKEY_CURRENT_USER\Software\Quillmoor\Plaqo from one run to the next.
void RestoreSettings();
void SaveSettings();
