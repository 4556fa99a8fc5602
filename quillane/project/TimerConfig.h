#pragma once
// TTimerConfig: the repeating timer that starts the batch.

#include <QString>

namespace Sys {
class TMemIniFile;
}

class TTimerConfig
{
public:
    explicit TTimerConfig(int minute = 0, bool enableOnStartup = false)
        : Minute(minute), EnableOnStartup(enableOnStartup)
    {}

    void Reset()
    {
        Minute = 0;
        EnableOnStartup = false;
    }
    // A timer exists only with a positive interval.
    bool IsValid() const { return Minute > 0; }
    bool IsEnableOnStartup() const { return IsValid() && EnableOnStartup; }

    bool operator==(const TTimerConfig &other) const = default;

    // "MINUTE", then "ENABLE_ON_STARTUP".
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    // Damaged values read as 0 and false.
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    // Minutes between two timer-driven batch runs; 0 or less means no timer.
    int Minute;
    bool EnableOnStartup;
};
