#pragma once

// The plate's size, position and appearance kept under
// HKEY_CURRENT_USER\Software\Quillmoor\Plaqo from one run to the next. A save writes back
// what the restore applied or could not read, what the store lacks, and what changed once
// the plate was on the screen, all together or nothing; before the plate's show handler
// has ended it writes nothing.
void RestoreSettings();
void SaveSettings();

// Held by the plate's show handler: when the handler ends, however it ends, the plate's
// values are noted as the ones shown.
class SettingsShowing {
public:
    SettingsShowing() = default;
    ~SettingsShowing();
    SettingsShowing(const SettingsShowing&) = delete;
    SettingsShowing& operator=(const SettingsShowing&) = delete;
};
