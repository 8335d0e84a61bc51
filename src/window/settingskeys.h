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
// The folder of the last picture or data saved.
inline constexpr char SaveFolder[] = "saveFolder";
// Whether a port that went away is opened again when it comes back.
inline constexpr char AutoReconnect[] = "autoReconnect";

} // namespace settingskeys

#endif // SETTINGSKEYS_H
