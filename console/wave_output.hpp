// Wave output: plays PCM sound (recordings, synthesized speech, wave files) through the audio
// device with a ring of 16 blocks, stops at once when a key is waiting, and offers the fast
// and shortened playback of recorded speech.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace console {

constexpr int kWaveBlockCount = 16;
constexpr size_t kWaveBlockSize = 8192;

// Prepares the state (device chosen by TRADUTOR/SAIDADEAUDIO, opened at the first sound).
void StartWaveOutput();

// Plays a wave file given by a script path (Windows-1252, mapped to the host); 0 on success,
// -1 when it cannot be opened or is not a wave file, else the device's error number. Waits
// for the end unless no-wait is set.
int PlayWaveFile(std::string_view file_name);
// Plays the "data" chunk of a wave file image in memory.
void PlayWaveImage(std::span<const uint8_t> image);
// Queues raw samples in blocks; 0 or the device's error number.
int PlayPcm(const uint8_t* samples, size_t byte_count, int samples_per_second, int channels,
            int bits_per_sample);

// Queues `milliseconds` of silence at the format the device plays now, so a pause between
// sounds is part of the sound: heard in its place, over at once where nothing sounds (the
// null device). 0 or the device's error number.
int PlaySilence(int milliseconds);

// Pumps messages; resets the device when a key is waiting (stop on key) or nothing is
// queued; answers whether blocks are still queued.
bool WaveBusy();
void WaveReset();

std::vector<std::string> WaveDeviceNames();
int WaveDeviceNumber();

// Modes set by the speech front and the field editor.
void SetWaveStopOnKey(bool on);
void SetWaveNoWait(bool on);
void SetWaveFast(bool on);  // 1.5 times the sample rate
void SetWaveCut(bool on);   // prefer fast recordings, drop alternate pitch periods
bool WaveFast();
bool WaveCut();

// The sample rate that fast mode plays a recording of `samples_per_second` at: 1.5 times,
// a half rounded to the even neighbour.
int FastRate(int samples_per_second);

// The English text of a device error number, empty for the numbers without one.
std::string_view WaveErrorText(int error);

// Back to the start state with `device` as the audio device (tests and benchmarks); none: the
// device of ORAVEN_AUDIO, made at first need.
void ResetWaveOutputForTests(std::unique_ptr<platform::AudioDevice> device = nullptr);
// Blocks handed to the device and not yet reported done.
int WaveQueuedBlocks();

}  // namespace console
