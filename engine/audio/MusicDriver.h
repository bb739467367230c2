#pragma once
// The music library's output driver: the library's software mixer writes
// into buffers that go to one wave-output device of the engine's OS layer,
// mixed with the samples into the one real output device.
struct MDRIVER;

// The driver to register with MikMod_RegisterDriver.
MDRIVER* musicDriver();
