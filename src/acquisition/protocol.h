#ifndef PROTOCOL_H
#define PROTOCOL_H

// One-byte commands understood by the sampling device. Everything the device
// sends back is a stream of unsigned 8-bit samples with no framing.
inline constexpr char StartCode[] = "o"; // 0x6F: start sampling
inline constexpr char StopCode[] = "d";  // 0x64: stop sampling

#endif // PROTOCOL_H
