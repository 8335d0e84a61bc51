#ifndef SETTINGSKEYS_H
#define SETTINGSKEYS_H

// What the program keeps between runs (QSettings, in the user's
// configuration folder under Organization/Application), and the names it
// goes by on the desktop.
namespace settingskeys {

inline constexpr char Organization[] = "Quorvel";
inline constexpr char Application[] = "Quorvel";
// The desktop entry's and the icon's name.
inline constexpr char ApplicationId[] = QUORVEL_APP_ID;

// The device chosen in the window, as the bytes of its path.
inline constexpr char Port[] = "port";
// The device's time per sample in milliseconds.
inline constexpr char SampleInterval[] = "sampleIntervalMs";
// The trigger as last set, but not its mode: every run starts free running.
// The level and the hysteresis band in volts.
inline constexpr char TriggerLevel[] = "triggerLevelVolts";
inline constexpr char TriggerBand[] = "triggerBandVolts";
// Where the crossing is stored: 0 the left edge, 1 a quarter, 2 the centre.
inline constexpr char TriggerPosition[] = "triggerPosition";
// The holdoff in milliseconds.
inline constexpr char Holdoff[] = "holdoffMs";
// The folder of the last picture or data saved.
inline constexpr char SaveFolder[] = "saveFolder";
// Whether a port that went away is opened again when it comes back.
inline constexpr char AutoReconnect[] = "autoReconnect";
// Whether an export also writes the description of what it holds.
inline constexpr char ExportDescription[] = "exportDescription";

} // namespace settingskeys

#endif // SETTINGSKEYS_H
